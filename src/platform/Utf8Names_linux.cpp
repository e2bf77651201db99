#include "platform/Utf8Names.h"

#include <locale.h>

namespace platform {

Utf8NamesScope::Utf8NamesScope() {
    // Only the character type changes, and only for this thread.
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base)
        return;
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    if (!utf8) {
        freelocale(base);
        return;
    }
    m_locale = utf8;
    m_previous = uselocale(utf8);
}

Utf8NamesScope::~Utf8NamesScope() {
    if (!m_locale)
        return;
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_locale));
}

} // namespace platform
