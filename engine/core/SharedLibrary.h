#pragma once

// A system library opened when it is first needed rather than by the loader before main(): a
// run that never plays a sound or uploads anything does not load the mixer's decoders or the
// HTTP library's TLS stack, some forty libraries between them. The desktop's only (dlopen).
// The library stays open until the process ends: its functions may be called from exit
// handlers and the sound thread.

#include <dlfcn.h>

#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens the library by its soname; on failure IsOpen() is false and Error() says why in
    // the loader's words ("libcurl.so.4: cannot open shared object file: ...").
    explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) error_ = dlerror();
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Points `fn` at the library's function `name`; false, and Error() names the function,
    // when the library lacks it (a version older than the headers').
    template <class F>
    bool Bind(const char* name, F& fn) {
        fn = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
        if (!fn && handle_ && error_.empty()) error_.assign(name).append(": not in the library");
        return fn != nullptr;
    }

private:
    void* handle_;
    std::string error_;
};

}  // namespace engine
