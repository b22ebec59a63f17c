// The document's Chemical Reactions command: the reactions of the editor equations through
// the dialog and back into reaction objects.
#include <memory>

#include "app/doc/docutil.h"
#include "app/doc/velmoradoc.h"
#include "engine/quorlin.h"
#include "platform/core/msgbox.h"

void CVelmoraDoc::EditReactions(int reaction)
{
    if (!CanEditReactions())
        return;
    try {
        std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
        TakeEquations();
        editorEquations.fillGenerator(*g);
        if (!host->ChemicalReactionsDialog(*this, *g, &displayFlags, reaction))
            return;
        // On a copy: a failure leaves the equations as they were.
        TWStorage edited;
        CopyStorage(editorEquations, edited);
        edited.takeReactions(*g);
        LoadEquations(edited);
        SetModifiedFlag(true);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
}
