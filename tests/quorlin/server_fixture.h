// The reaction object server loaded by path as the program loads it, over an in-memory
// machine root, with message boxes recorded.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/quorlin.h"
#include "platform/com/comole.h"
#include "platform/com/comreaction.h"
#include "platform/core/msgbox.h"
#include "platform/core/settings.h"
#include "platform/dynlib.h"

namespace qtest {

inline quorlin::rxn Rxn(int number, const char* left, const char* right, float kf = 1, float kr = 0)
{
    quorlin::rxn r;
    r.number = number;
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = kf;
    r.kr = kr;
    return r;
}

// One message box: its text, type and caption.
struct Box {
    std::string text;
    unsigned type;
    std::string caption;
};

// The four exports of the built server.
struct Server {
    explicit Server(const std::string& path = VELMORA_QUORLIN_FILE) : lib(path)
    {
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(lib.Symbol("DllGetClassObject"));
        canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(lib.Symbol("DllCanUnloadNow"));
        registerServer = reinterpret_cast<DllRegisterServerFn>(lib.Symbol("DllRegisterServer"));
        unregisterServer = reinterpret_cast<DllUnregisterServerFn>(lib.Symbol("DllUnregisterServer"));
    }
    bool Loaded() const { return getClassObject && canUnloadNow && registerServer && unregisterServer; }

    platform::DynLib lib;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Loaded()) << server.lib.Error();
        SetMachineSettings(&root);
        SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            boxes.push_back(Box{text, type, MessageBoxTitle()});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        SetMachineSettings(nullptr);
    }

    // A new object from the server's own factory, asked for IReactionObject.
    ComPtr<IReactionObject> NewObject()
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(server.getClassObject(CLSID_ReactionObject, IID_IClassFactory, factory.put_void()), S_OK);
        ComPtr<IReactionObject> object;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IReactionObject, object.put_void()), S_OK);
        }
        return object;
    }
    ComPtr<IReactionObject> NewObject(const quorlin::rxn& r)
    {
        ComPtr<IReactionObject> object = NewObject();
        if (object)
            object->SetReaction(r);
        return object;
    }
    template <class I>
    static ComPtr<I> As(IUnknown* object, const IID& iid)
    {
        ComPtr<I> p;
        EXPECT_EQ(object->QueryInterface(iid, p.put_void()), S_OK);
        return p;
    }

    Server server;
    MemorySettingsStore root;
    std::vector<Box> boxes;
};

// The host side of an object: a generator, a flag word and a font, and the reactions opened.
class Host : public QuorlinCallback {
public:
    quorlin::generator* GetGenerator() override { return generator; }
    const int* GetDisplayFlags() override { return &flags; }
    const FontSpec* GetFont() override { return font; }
    void OpenReaction(int number) override { opened.push_back(number); }

    quorlin::generator* generator = nullptr;
    int flags = 15;
    const FontSpec* font = nullptr;
    std::vector<int> opened;
};

}  // namespace qtest
