// The rich text storage's objects in the component layer: the storage each one is loaded
// from, and the editor's live objects taken in.
#include "app/storage/twstorage.h"

#include "platform/com/comreaction.h"
#include "platform/com/comstorage.h"

IStorage* TWStorage::OleObj::makeStorage() const { return OpenHGlobalStorage(&bytes); }

IStorage* TWStorage::Quorlin::makeStorage() const
{
    ComPtr<IReactionObject> object;
    if (FAILED(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_ALL, IID_IReactionObject, object.put_void())))
        return nullptr;
    object->SetReaction(*this);   // the server keeps its own copy
    ComPtr<IPersistStorage> persist;
    if (FAILED(object->QueryInterface(IID_IPersistStorage, persist.put_void())))
        return nullptr;
    object.reset();
    IStorage* storage = OpenHGlobalStorage(nullptr);
    if (!storage)
        return nullptr;
    if (FAILED(OleSave(persist.get(), storage, false))) {
        storage->Release();
        return nullptr;
    }
    return storage;
}

bool TWStorage::addOleObject(int position, IUnknown* object)
{
    if (!object)
        return false;
    ComPtr<IReactionObject> reaction;
    if (SUCCEEDED(object->QueryInterface(IID_IReactionObject, reaction.put_void())) && reaction->GetReaction())
        return addObject(position, RCPtr<Object>(new Quorlin(*reaction->GetReaction())));
    // A reaction object without its record saves nothing either: it is left out.
    ComPtr<IPersistStorage> persist;
    if (FAILED(object->QueryInterface(IID_IPersistStorage, persist.put_void())))
        return false;
    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(nullptr));
    std::string saved;
    if (!storage || FAILED(OleSave(persist.get(), storage.get(), false)) ||
        FAILED(StgSaveToMemory(storage.get(), &saved)))
        return false;
    return addObject(position, RCPtr<Object>(new OleObj(saved)));
}
