#pragma once

namespace platform {

// While an object of this class lives, the calling thread converts file
// names as UTF-8 whatever the process's locale, so that names stored as
// Unicode (in archives) survive a program started without a UTF-8 locale.
class Utf8NamesScope {
public:
    Utf8NamesScope();
    ~Utf8NamesScope();
    Utf8NamesScope(const Utf8NamesScope&) = delete;
    Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

private:
    void* m_locale = nullptr;
    void* m_previous = nullptr;
};

} // namespace platform
