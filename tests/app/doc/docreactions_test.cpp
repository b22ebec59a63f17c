// The document's Chemical Reactions command: the editor equations' reactions through the dialog
// and back into reaction objects.
#include <gtest/gtest.h>

#include <functional>

#include "doc_support.h"
#include "engine/quorlin.h"
#include "doc_access.h"

using namespace doc_test;

namespace {

// Answers the dialog by editing the generator it is given.
class ReactionsHost : public TestHost {
public:
    // Plays the user: it records the call, then hands the generator and flags to edit. A true
    // result stands for OK and false for Cancel. With no edit set it cancels, since calling an
    // empty std::function would throw.
    bool ChemicalReactionsDialog(CVelmoraDoc&, quorlin::generator& g, int* flags, int reaction) override
    {
        ++calls;
        opened = reaction;
        seen.clear();
        // Reaction numbers may have gaps once one is removed, so the loop walks up to nextNumber()
        // and tests each number with has().
        for (int n = 1; n < g.nextNumber(); ++n)
            if (g.has(n))
                seen.push_back(n);
        return edit ? edit(g, flags) : false;
    }
    std::function<bool(quorlin::generator&, int*)> edit;
    int calls = 0;
    int opened = -1;
    std::vector<int> seen;
};

// A document whose equations hold one reaction. In "x = 1\r\n \r\n" the first line takes offsets 0
// to 6, so the object added at 7 sits on the lone space of the second line. Inserting text before
// it means moving that offset too.
struct ReactionsDoc {
    ReactionsDoc()
    {
        doc.SetWindows(windows = new TestWindows(doc));
        TWStorage text = PlainText("x = 1\r\n \r\n");
        text.addObject(7, ReactionObject());
        text.substances.push_back({"A", 2.0f});
        doc.LoadEquations(text);
    }
    // Declared before doc, which takes its address when constructed. Members are destroyed in
    // reverse order, so the host also outlives the document.
    ReactionsHost host;
    CVelmoraDoc doc{&host};
    TestWindows* windows;
};

// Callers pass number 2 because the fixture's object already is reaction 1.
quorlin::rxn Reaction(int number, const char* left, const char* right)
{
    quorlin::rxn r;
    r.number = number;
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = 1;
    r.kr = 1;
    return r;
}

// The reaction numbers of a storage's objects, in position order.
std::vector<int> Numbers(const TWStorage& s)
{
    std::vector<int> n;
    // The cast gives null for other kinds of object, which are left out of the result.
    for (const auto& o : s.objects)
        if (auto* q = dynamic_cast<const TWStorage::Quorlin*>(o.second.get()))
            n.push_back(q->number);
    return n;
}

}  // namespace

// The edit changes both the generator and the flags before it returns false, so the test covers
// work done in the dialog and then cancelled, not just an untouched dialog.
TEST(DocumentReactions, CancelChangesNothing)
{
    ReactionsDoc t;
    t.host.edit = [](quorlin::generator& g, int* flags) {
        g.add(Reaction(2, "B", "C"));
        *flags = 0;
        return false;
    };
    const std::string before = t.doc.EditorEquations().text;
    t.doc.EditReactions(0);
    EXPECT_EQ(t.host.calls, 1);
    EXPECT_EQ(t.host.seen, std::vector<int>{1});
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(t.doc.EditorEquations().text, before);
    EXPECT_EQ(Numbers(t.doc.EditorEquations()), std::vector<int>{1});
}

// OK writes the generator back as text plus objects. The added reaction brings its own " \r\n"
// line after the first one, and the substances are rebuilt: A keeps its stored 2, B appears with 0
// because the edit sets no amount for it, and C takes the 4 set in the dialog.
TEST(DocumentReactions, OkRewritesTheReactionObjectsAndAmounts)
{
    ReactionsDoc t;
    t.host.edit = [](quorlin::generator& g, int*) {
        EXPECT_EQ(g.getInitial("A"), 2.0f) << "the stored amounts reach the dialog";
        g.add(Reaction(2, "2A + B", "C"));
        g.setInitial("C", 4.0f);
        return true;
    };
    t.doc.EditReactions(1);
    EXPECT_EQ(t.host.opened, 1);
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_EQ(Numbers(t.doc.EditorEquations()), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.doc.EditorEquations().text, "x = 1\r\n \r\n \r\n");
    std::vector<std::pair<std::string, float>> amounts;
    for (const auto& s : t.doc.EditorEquations().substances)
        amounts.emplace_back(s.name, s.initial);
    EXPECT_EQ(amounts, (std::vector<std::pair<std::string, float>>{{"A", 2.0f}, {"B", 0.0f}, {"C", 4.0f}}));
}

TEST(DocumentReactions, OnlyTheDisplayFlagsChangeWhenOnlyTheyDo)
{
    ReactionsDoc t;
    const std::string before = t.doc.EditorEquations().text;
    // An earlier dialog left a bit beyond the four it shows.
    t.host.edit = [](quorlin::generator&, int* flags) {
        *flags = 15 | 64;
        return true;
    };
    t.doc.EditReactions(0);
    // The second edit clears a bit of whatever flags it receives, so its result means something
    // only if 79 was stored. Clearing 2 from 79 leaves 77, which is 13 | 64.
    ASSERT_EQ(t.doc.DisplayFlags(), 15 | 64);
    t.host.edit = [](quorlin::generator&, int* flags) {
        *flags &= ~2;
        return true;
    };
    t.doc.EditReactions(0);
    EXPECT_EQ(t.doc.DisplayFlags(), 13 | 64);
    EXPECT_EQ(t.doc.EditorEquations().text, before);
    EXPECT_EQ(Numbers(t.doc.EditorEquations()), std::vector<int>{1});
}

// With the window open, reactions are read from its view and written back there. The view is given
// "y = 2" while the document was loaded with "x = 1", so the result shows which text was used.
TEST(DocumentReactions, AnOpenEquationsWindowHoldsTheResult)
{
    ReactionsDoc t;
    t.doc.Windows()->OpenWindow(DW_EQUATIONS);
    // What the window shows counts, not the document's earlier copy.
    TWStorage shown;
    shown.text = "y = 2\r\n \r\n";
    shown.addObject(7, ReactionObject());
    t.windows->LoadView(DW_EQUATIONS, shown);
    t.host.edit = [](quorlin::generator& g, int*) {
        g.remove(1);
        return true;
    };
    t.doc.EditReactions(0);
    TWStorage now;
    t.windows->SaveView(DW_EQUATIONS, now);
    EXPECT_EQ(now.text, "y = 2\r\n\r\n") << "the object alone: its line end ends the text";
    EXPECT_TRUE(now.objects.empty());
    EXPECT_TRUE(t.doc.EditorEquations().text.empty()) << "the window holds the equations";
    EXPECT_TRUE(t.doc.IsModified());
}

TEST(DocumentReactions, NotForAFlowchartDocument)
{
    ReactionsDoc t;
    t.doc.SetFlowchart(std::unique_ptr<DocFlowchart>(new LostFlowchart));
    EXPECT_FALSE(t.doc.CanEditReactions());
    // Called in spite of CanEditReactions() being false: the command has to refuse by itself,
    // without reaching the dialog.
    t.doc.EditReactions(0);
    EXPECT_EQ(t.host.calls, 0);
}

TEST(DocumentReactions, DuplicateReactionNumbersAreReported)
{
    MessageBoxes boxes;
    ReactionsDoc t;
    TWStorage text = t.doc.EditorEquations();
    // The fixture's text is 10 characters long, so the space appended here lands at offset 10,
    // where the second object goes.
    text.text += " \r\n";
    text.addObject(10, ReactionObject());   // a second reaction 1
    t.doc.LoadEquations(text);
    t.doc.EditReactions(0);
    EXPECT_EQ(t.host.calls, 0);
    // Stops the test if no message was shown, since the next line indexes the first one.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "reaction 1 already exists");
    EXPECT_FALSE(t.doc.IsModified());
}
