// libcurl is loaded when the program first transfers something, not at every
// start: with the libraries it brings (TLS, LDAP, Kerberos, SSH...) loading it
// took longer than all the rest of a start of the command-line tool, which
// most commands pay without ever transferring a byte. The functions of
// libcurl that the program calls are defined here and forward to the loaded
// library.
#define CURL_DISABLE_TYPECHECK
#include "core/support/Error.h"

#include <cstdarg>
#include <curl/curl.h>
#include <dlfcn.h>

namespace core {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

// Looks the name up in the loaded library and casts it to the pointer type of libcurl's own
// declaration; a missing function throws a core::Error naming the library and the function.
template <typename Function>
Function resolve(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (!address)
        throw Error(QStringLiteral("A biblioteca de transferência %1 não tem a função %2.")
                        .arg(QLatin1String(kLibraryName), QLatin1String(name)));
    return reinterpret_cast<Function>(address);
}

// Each use declares a member with the libcurl function's name and pointer type, initialised by
// resolve(). Members initialise in declaration order, so library, declared first, is set before
// any of them is resolved.
#define CURL_FUNCTION(name) decltype(&::name) name = resolve<decltype(&::name)>(library, #name)

// All functions are resolved when this is built, so a library lacking any one of them fails at
// once, before any forwarder calls into it.
struct CurlFunctions {
    explicit CurlFunctions(void* library)
        : library(library) {}

    void* library;
    CURL_FUNCTION(curl_global_init);
    CURL_FUNCTION(curl_easy_init);
    CURL_FUNCTION(curl_easy_cleanup);
    CURL_FUNCTION(curl_easy_setopt);
    CURL_FUNCTION(curl_easy_getinfo);
    CURL_FUNCTION(curl_easy_strerror);
    CURL_FUNCTION(curl_easy_header);
    CURL_FUNCTION(curl_slist_append);
    CURL_FUNCTION(curl_slist_free_all);
    CURL_FUNCTION(curl_multi_init);
    CURL_FUNCTION(curl_multi_cleanup);
    CURL_FUNCTION(curl_multi_setopt);
    CURL_FUNCTION(curl_multi_add_handle);
    CURL_FUNCTION(curl_multi_remove_handle);
    CURL_FUNCTION(curl_multi_perform);
    CURL_FUNCTION(curl_multi_poll);
    CURL_FUNCTION(curl_multi_info_read);
    CURL_FUNCTION(curl_multi_strerror);
};

#undef CURL_FUNCTION

void* loadLibrary() {
    // RTLD_NOW binds all of the library's symbols at load, so a missing dependency fails here,
    // with dlerror()'s text, rather than during a transfer.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        throw Error(QStringLiteral("A biblioteca de transferência %1 não pôde ser carregada: %2")
                        .arg(QLatin1String(kLibraryName), QString::fromLocal8Bit(dlerror())));
    return library;
}

const CurlFunctions& curl() {
    // A function-local static is built once, at the first call, even when threads race. When
    // loading or resolving throws, it stays unbuilt and the next call tries again.
    static const CurlFunctions functions(loadLibrary());
    return functions;
}

// The one argument after an option, read by the option's type as libcurl
// itself reads it.
template <typename Handle, typename Option, typename Result>
Result setOption(Result (*set)(Handle*, Option, ...), Handle* handle, Option option,
                 va_list arguments) {
    // libcurl numbers options in ranges by argument type. Below CURLOPTTYPE_OBJECTPOINT the
    // argument is a long, and from CURLOPTTYPE_OFF_T up to CURLOPTTYPE_BLOB it is a curl_off_t;
    // every other range is read as a pointer. Reading with the wrong type would take the wrong
    // bytes from the argument list.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        return set(handle, option, va_arg(arguments, long));
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        return set(handle, option, va_arg(arguments, curl_off_t));
    return set(handle, option, va_arg(arguments, void*));
}

} // namespace
} // namespace core

using core::curl;

extern "C" {

// Every forwarder goes through curl(), so whichever libcurl call comes first loads the library.
// That call may throw core::Error to its caller when the library or a function is missing.
CURLcode curl_global_init(long flags) {
    return curl().curl_global_init(flags);
}

CURL* curl_easy_init() {
    return curl().curl_easy_init();
}

void curl_easy_cleanup(CURL* handle) {
    curl().curl_easy_cleanup(handle);
}

// A va_list cannot be handed on to a variadic function, so the one argument is read here by its
// option's type and passed on as a fixed argument.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    const CURLcode result = core::setOption(curl().curl_easy_setopt, handle, option, arguments);
    va_end(arguments);
    return result;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    va_list arguments;
    va_start(arguments, info);
    // The pointer's value is taken before va_end, so the call below still has it.
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    return curl().curl_easy_getinfo(handle, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
    return curl().curl_easy_strerror(code);
}

CURLHcode curl_easy_header(CURL* handle, const char* name, size_t index, unsigned int origin,
                           int request, struct curl_header** header) {
    return curl().curl_easy_header(handle, name, index, origin, request, header);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return curl().curl_slist_append(list, text);
}

void curl_slist_free_all(curl_slist* list) {
    curl().curl_slist_free_all(list);
}

CURLM* curl_multi_init() {
    return curl().curl_multi_init();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl().curl_multi_cleanup(multi);
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    const CURLMcode result = core::setOption(curl().curl_multi_setopt, multi, option, arguments);
    va_end(arguments);
    return result;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return curl().curl_multi_add_handle(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return curl().curl_multi_remove_handle(multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl().curl_multi_perform(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs,
                          int* ready) {
    return curl().curl_multi_poll(multi, extra, count, timeoutMs, ready);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    return curl().curl_multi_info_read(multi, queued);
}

const char* curl_multi_strerror(CURLMcode code) {
    return curl().curl_multi_strerror(code);
}

} // extern "C"
