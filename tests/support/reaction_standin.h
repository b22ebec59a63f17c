// The reaction a stand-in reaction object keeps, with the shared stand-in parts.
#pragma once

#include <memory>
#include <string>

#include "engine/quorlin.h"
#include "oleobject_standin.h"
#include "platform/com/comreaction.h"

namespace standin {

// IReactionObject keeping a copy of its reaction and the host's callback; telling of a
// change is the object's own.
class ReactionPart : public IReactionObject {
public:
    const quorlin::rxn* GetReaction() override { return rxn.get(); }
    void SetReaction(const quorlin::rxn& r) override { rxn = std::make_unique<quorlin::rxn>(r); }
    QuorlinCallback* GetCallback() override { return callback; }
    void SetCallback(QuorlinCallback* cb) override { callback = cb; }

    // "number: left <--> right"; the reaction must be set.
    std::string Header() const
    {
        return std::to_string(rxn->number) + ": " + rxn->left->text() + " <--> " + rxn->right->text();
    }

protected:
    ~ReactionPart() = default;

    std::unique_ptr<quorlin::rxn> rxn;
    QuorlinCallback* callback = nullptr;
};

}  // namespace standin
