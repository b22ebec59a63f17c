// Insert Object: the classes of the machine root, one created by its id and inserted.
#include <QLabel>
#include <QListWidget>

#include "ui/editor/insertobjectdlg.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

// Fills the test's registry root with classes, opens the Insert Object dialog on it and checks
// which of them are listed. A class is then created from the chosen row and inserted into a view.
// The root has to be filled before the dialog is constructed, since the tests read the list right
// after that.
class InsertObjectTest : public EditorTest {
protected:
    // With server false the class gets a name but no InprocServer32 key, and the dialog must leave
    // it out. A failed ASSERT here returns only from this helper, not from the test that called
    // it.
    void Register(const CLSID& clsid, const std::string& name, bool server = true)
    {
        const std::string key = "Software\\Classes\\CLSID\\" + GuidToString(clsid);
        ASSERT_TRUE(root.WriteString(key, "", name));
        if (server) {
            ASSERT_TRUE(root.WriteString(key + "\\InprocServer32", "", "libnothing.so"));
        }
    }
};

}  // namespace

TEST_F(InsertObjectTest, ListsRegisteredServersAndCreatesTheChosenClass)
{
    Register(CLSID_ReactionObject, "Velmora Chemical Reaction");
    const CLSID other = {0x11111111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const CLSID handlerOnly = {0x22222222, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    Register(other, "Another Object");
    Register(handlerOnly, "No Server", false);
    // Has a server key but a name that is no GUID, so of the four entries only two are listed.
    ASSERT_TRUE(root.CreateKey("Software\\Classes\\CLSID\\not-a-guid\\InprocServer32"));

    CInsertObjectDialog dlg;
    ASSERT_EQ(dlg.Classes().size(), 2u);
    // The list does not follow the order of registering, in which the reaction came first.
    EXPECT_EQ(dlg.Classes()[0].name, "Another Object");
    EXPECT_EQ(dlg.Classes()[1].name, "Velmora Chemical Reaction");
    EXPECT_EQ(dlg.List()->count(), 2);

    View v(nullptr, IDR_EQUATIONS);
    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(nullptr));
    ComPtr<IOleObject> object;
    dlg.List()->setCurrentRow(0);
    EXPECT_EQ(dlg.CreateObject(storage.get(), v.GetClientSite().get(), object.put()), CO_E_DLLNOTFOUND)
        << "a registered library that does not load";
    // A failed creation leaves the pointer null, so it can be used again for the second row.
    EXPECT_FALSE(object);
    dlg.List()->setCurrentRow(1);
    ASSERT_EQ(dlg.CreateObject(storage.get(), v.GetClientSite().get(), object.put()), S_OK);
    EXPECT_TRUE(v.InsertObject(object.get(), storage.get(), v.GetClientSite().get()));
    ASSERT_EQ(v.GetObjectCount(), 1);
    REOBJECT o;
    ASSERT_TRUE(v.GetObject(0, o));
    EXPECT_EQ(o.clsid, CLSID_ReactionObject);
    ComPtr<IOleClientSite> site;
    ASSERT_EQ(object->GetClientSite(site.put()), S_OK);
    // The object must still hold the site it was created with after it has been inserted.
    EXPECT_EQ(site.get(), v.GetClientSite().get());
}

TEST_F(InsertObjectTest, TheListLabelLeadsToTheList)
{
    CInsertObjectDialog dlg;
    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // A label's buddy is the widget that gets the focus from the label's shortcut key.
    EXPECT_EQ(labels[0]->buddy(), dlg.List());
}
