// Embedded objects between the rich text storage and the component layer.
#include "ui/editor/editorobjects.h"

#include "ui/editor/richeditctrl.h"
#include "platform/com/comreaction.h"

// Turns stored objects into REOBJECTs and names them for display. LoadObject first tries the live
// route: storage, OleLoad, then the class id. If a step fails, it returns the stored object in
// kept and leaves poleobj unset. ObjectLabel relies on that split, asking poleobj when there is
// one and otherwise reading the kept data without loading it.
REOBJECT LoadObject(const RCPtr<TWStorage::Object>& object, IOleClientSite* site)
{
    REOBJECT out;
    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(object->makeStorage());
    if (storage) {
        ComPtr<IOleObject> ole;
        if (SUCCEEDED(OleLoad(storage.get(), IID_IOleObject, site, ole.put_void())) && ole &&
            SUCCEEDED(ole->GetUserClassID(&out.clsid))) {
            out.poleobj = ole;
            out.pstg = storage;
            if (site) {
                // Adopt takes over a reference without adding one, so the caller's site needs this
                // AddRef to balance the later release.
                site->AddRef();
                out.polesite = ComPtr<IOleClientSite>::Adopt(site);
            }
            return out;
        }
        ReadClassStg(storage.get(), &out.clsid);
    }
    // Replaces whatever class id the storage gave, also when there was no storage.
    if (dynamic_cast<const TWStorage::Quorlin*>(object.get()))
        out.clsid = CLSID_ReactionObject;
    out.kept = object;
    return out;
}

namespace {
// Number 3 with side texts "A" and "B" gives "3: A <--> B"; a null side leaves its place empty.
std::string Header(const quorlin::rxn& r)
{
    return std::to_string(r.number) + ": " + (r.left ? r.left->text() : std::string()) + " <--> " +
           (r.right ? r.right->text() : std::string());
}
}

std::string ObjectLabel(const REOBJECT& object)
{
    if (object.poleobj) {
        ComPtr<IReactionObject> r;
        if (SUCCEEDED(object.poleobj->QueryInterface(IID_IReactionObject, r.put_void())) && r->GetReaction())
            return Header(*r->GetReaction());
        LPOLESTR type = nullptr;
        if (SUCCEEDED(object.poleobj->GetUserType(USERCLASSTYPE_SHORT, &type)) && type) {
            std::string s = Utf8FromWide(type);
            // The type string was allocated for the caller, so it is freed once copied.
            CoTaskMemFree(type);
            return s;
        }
        return "Object";
    }
    if (auto* q = dynamic_cast<const TWStorage::Quorlin*>(object.kept.get()))
        return Header(*q);
    if (auto* ole = dynamic_cast<const TWStorage::OleObj*>(object.kept.get())) {
        ComPtr<IStorage> s = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(&ole->bytes));
        CLIPFORMAT format = 0;
        LPOLESTR type = nullptr;
        if (s && SUCCEEDED(ReadFmtUserTypeStg(s.get(), &format, &type)) && type) {
            std::string t = Utf8FromWide(type);
            CoTaskMemFree(type);
            return t;
        }
    }
    return "Object";
}
