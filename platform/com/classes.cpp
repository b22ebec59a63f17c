// Creation of objects by class id: the process's own class factories, then the in-process
// server library that the machine settings root names for the class.
#include <dlfcn.h>
#include <map>
#include <mutex>

#include "platform/com/com.h"
#include "platform/core/settings.h"

namespace {

// Turns a class id into a class factory or a finished object. Registered factories and loaded
// server libraries sit in one shared table behind one mutex. A lookup tries the registered
// factories first and goes to the library named in the settings only when none matches.
// QueryInterface, Release and a library's entry point run with the mutex free, so they may come
// back into these functions.
struct ClassTable {
    std::mutex lock;
    std::map<uint32_t, std::pair<CLSID, IClassFactory*>> factories;  // by cookie
    uint32_t nextCookie = 1;
    std::map<std::string, void*> libraries;                          // by path, never closed
};

ClassTable& Table()
{
    static ClassTable t;
    return t;
}

// Finds the library's DllGetClassObject, loading the library once.
HRESULT ServerEntry(const std::string& path, DllGetClassObjectFn* fn)
{
    ClassTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    // On the first request for a path this inserts a null handle, which the load below fills in
    // through the reference.
    void*& handle = t.libraries[path];
    if (!handle)
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // A failed load leaves no entry behind, so the next request tries again and the map holds
        // only open handles.
        t.libraries.erase(path);
        return CO_E_DLLNOTFOUND;
    }
    *fn = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    return *fn ? S_OK : CO_E_ERRORINDLL;
}

}  // namespace

bool CoGetInprocServerPath(const CLSID& clsid, std::string* path)
{
    std::string value;
    if (!RegReadString(MachineSettings(), "Software\\Classes\\CLSID\\" + GuidToString(clsid) +
                                              "\\InprocServer32", "", value) ||
        value.empty())
        return false;
    *path = value;
    return true;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IClassFactory* factory, uint32_t* cookie)
{
    if (!factory || !cookie)
        return E_INVALIDARG;
    // The table's own reference, given back by CoRevokeClassObject.
    factory->AddRef();
    ClassTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    *cookie = t.nextCookie++;
    t.factories[*cookie] = {clsid, factory};
    return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie)
{
    IClassFactory* factory = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.factories.find(cookie);
        if (it == t.factories.end())
            return E_INVALIDARG;
        factory = it->second.second;
        t.factories.erase(it);
    }
    // Done after the block has freed the mutex: a last Release can destroy the factory, and its
    // destructor may call in here.
    factory->Release();
    return S_OK;
}

// The context matters only to the library branch; a registered factory is used whatever it says.
// If that factory refuses iid, its error is returned and no library is tried.
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void*, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IClassFactory* own = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> g(t.lock);
        // The walk goes by ascending cookie: with cookies 1 and 2 registered for one class, 1
        // answers until it is revoked.
        for (auto& [cookie, entry] : t.factories)
            if (entry.first == clsid) {
                own = entry.second;
                // Counted under the lock, so a revoke on another thread cannot drop the last
                // reference before the QueryInterface below.
                own->AddRef();
                break;
            }
    }
    if (own) {
        HRESULT hr = own->QueryInterface(iid, out);
        own->Release();
        return hr;
    }
    std::string path;
    if (!(context & CLSCTX_INPROC_SERVER) || !CoGetInprocServerPath(clsid, &path))
        return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFn entry = nullptr;
    HRESULT hr = ServerEntry(path, &entry);
    if (FAILED(hr))
        return hr;
    hr = entry(clsid, iid, out);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, out);
    factory->Release();
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}
