// The reaction object's custom interface and the host interface it calls back, shared by
// the equations editor and the reaction object server.
#pragma once

#include <cstdint>

#include "platform/com/com.h"

namespace quorlin {
struct rxn;
class generator;
}
struct FontSpec;

// The reaction object class and its custom interface.
inline constexpr CLSID CLSID_ReactionObject = {0x0A3206D0, 0x1916, 0x11D3, {0xA3, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr IID IID_IReactionObject = {0xE3335C70, 0x19EF, 0x11D3, {0xA3, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// Implemented by the editor that hosts reaction objects; the object never counts it.
// ORDER QuorlinCallback: the reaction object server calls these slots by position.
class QuorlinCallback {
public:
    virtual quorlin::generator* GetGenerator() = 0;   // null outside the Equations window
    virtual const int* GetDisplayFlags() = 0;         // the document's display-flag word
    virtual const FontSpec* GetFont() = 0;            // the view font
    virtual void OpenReaction(int number) = 0;

protected:
    ~QuorlinCallback() = default;
};

// After IUnknown, plain member functions with plain results, for in-process callers built
// with the same compiler.
// ORDER IReactionObject: the slot order is shared with the reaction object server.
struct IReactionObject : IUnknown {
    virtual const quorlin::rxn* GetReaction() = 0;            // null until set
    virtual void SetReaction(const quorlin::rxn& reaction) = 0; // the object keeps a copy
    virtual QuorlinCallback* GetCallback() = 0;
    virtual void SetCallback(QuorlinCallback* callback) = 0;  // null allowed
    virtual void NotifyViewChange() = 0;

protected:
    ~IReactionObject() = default;
};
