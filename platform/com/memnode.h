// The tree behind in-memory storages, shared by the storage objects and their byte form.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/com/comstorage.h"

namespace comstg {

// Element names compare without regard to ASCII case.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

struct Node;

struct Element {
    std::u16string name;                  // as first created
    std::shared_ptr<std::string> stream;  // set for a stream
    std::shared_ptr<Node> storage;        // set for a storage
};

struct Node {
    CLSID clsid = CLSID_NULL;
    uint32_t stateBits = 0;
    std::map<std::u16string, Element, NameLess> elements;
};

// Streams larger than this are refused with STG_E_MEDIUMFULL.
constexpr uint64_t kMaxStreamSize = uint64_t(1) << 30;

bool ValidName(LPCOLESTR name);
// The tree of one of our storages, or null for another implementation.
std::shared_ptr<Node> NodeOf(IStorage* storage);
IStorage* NewStorage(std::shared_ptr<Node> node, uint32_t mode);

std::string Serialize(const Node& root);
HRESULT Deserialize(const unsigned char* data, size_t size, std::shared_ptr<Node>* root);

}  // namespace comstg
