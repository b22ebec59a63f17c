// The Java environment's set-up, version check and the flowchart windows' command map.
#include "vm_fixture.h"

using BridgeTest = VMTest;

TEST_F(BridgeTest, TheArchivesVersionsAreReported)
{
    Java::Bridge& b = Start();
    EXPECT_EQ(b.GetVersion(), "59");
    // rfind with position 0 can match only at the very start, so this is a prefix test: "17.0.9"
    // passes and "1.17.0" does not.
    EXPECT_EQ(b.GetJavaVersion().rfind("17.", 0), 0u) << b.GetJavaVersion();
    EXPECT_EQ(Java::Bridge::Instance(), &b);
}

TEST_F(BridgeTest, AnArchiveOfVersion58IsRefusedAndALaterAttemptSaysTheSame)
{
    const std::string text = "Installed version of flowchart (qf.jar) (58) does not match expected version (59).";
    try {
        Start(TestLib() + "/qf58.jar");
        ADD_FAILURE() << "started";
    } catch (const Java::Exception& e) {
        EXPECT_EQ(e.what(), text);
    }
    EXPECT_EQ(Java::Bridge::Instance(), nullptr);
    // The virtual machine of the failed attempt stays: the retry repeats the first text.
    try {
        Start();
        ADD_FAILURE() << "started";
    } catch (const Java::Exception& e) {
        EXPECT_EQ(e.what(), text);
    }
}

namespace {

// A flowchart window object without its window: only its command fields are read.
class CommandMap : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        Java::Bridge& b = Start();
        // AllocObject creates the object without running a constructor, so its command fields hold
        // null until SetCommand fills one. The null-field test relies on that.
        window = JRef(Env(), Env()->AllocObject(b.windowClass.cls()));
        commandClass = JRef::FromClass(Env(), "jtest/TestCommand");
        ctor = b.MethodID(commandClass, "<init>", "(ZLjava/lang/String;)V");
    }
    // The command object in the window's field.
    JRef SetCommand(const char* field, bool enabled, const char* text)
    {
        Java::Bridge& b = *bridge;
        // A null text becomes an empty handle whose get() is null, so the Java constructor
        // receives a null label. That is how a test gets a command without text.
        JRef label = text ? b.NewString(text) : JRef();
        JRef command = b.NewObject(commandClass, ctor, static_cast<jboolean>(enabled), label.get());
        // The field holds the command for the bridge to find. The returned handle refers to the
        // same object, so the test can read its counter later through Executed.
        Env()->SetObjectField(window.get(), b.FieldID(b.windowClass, field, "Lqf/Command;"), command.get());
        return command;
    }
    int Executed(const JRef& command)
    {
        return Env()->GetIntField(command.get(), bridge->FieldID(commandClass, "executed", "I"));
    }

    JRef window, commandClass;
    jmethodID ctor = nullptr;
};

}  // namespace

TEST_F(CommandMap, IdentifiersOutsideTheMapAndNullFieldsAreDisabled)
{
    Java::Bridge& b = *bridge;
    std::string text = "untouched";
    EXPECT_FALSE(b.UpdateCommand(window, 57643, text));   // Undo has no command
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(b.UpdateCommand(window, 2005, text));    // Group's field is null
    EXPECT_EQ(text, "untouched");
    // ExecuteCommand must ignore an unmapped identifier and a null field alike. The check after
    // both calls shows that neither left a Java exception pending.
    b.ExecuteCommand(window, 57643);
    b.ExecuteCommand(window, 2005);
    EXPECT_FALSE(Env()->ExceptionCheck());
}

TEST_F(CommandMap, ACommandsAnswersAndItsExecution)
{
    Java::Bridge& b = *bridge;
    JRef group = SetCommand("cmd_Group", false, "Group");
    JRef copy = SetCommand("cmd_Copy", true, nullptr);
    std::string text;
    // A disabled command still hands over its text: the result is false, but text is filled,
    // unlike in the unmapped and null cases, where it stays untouched.
    EXPECT_FALSE(b.UpdateCommand(window, 2005, text));
    EXPECT_EQ(text, "Group");
    text.clear();
    EXPECT_TRUE(b.UpdateCommand(window, 57634, text));
    EXPECT_EQ(text, "");   // text() returned null
    b.ExecuteCommand(window, 57634);
    b.ExecuteCommand(window, 57634);
    // The command behind 2005 is disabled, yet its counter reaches 1: ExecuteCommand does not ask
    // whether a command is enabled. A caller that cares must look at UpdateCommand's result first.
    b.ExecuteCommand(window, 2005);
    EXPECT_EQ(Executed(copy), 2);
    EXPECT_EQ(Executed(group), 1);
}

TEST_F(CommandMap, EveryRowNamesAFieldOfTheWindowClass)
{
    // Adding or removing a row of the map means changing this number too.
    ASSERT_EQ(FlowchartCommandMap().size(), 34u);
    for (const Java::CommandRow& row : FlowchartCommandMap()) {
        EXPECT_TRUE(bridge->HasCommand(row.id)) << row.field;
        // GetFieldID gives null when the name or the type does not match, so a misspelt row fails
        // here with its field name printed.
        EXPECT_NE(Env()->GetFieldID(bridge->windowClass.cls(), row.field, "Lqf/Command;"), nullptr) << row.field;
    }
    EXPECT_FALSE(bridge->HasCommand(57643));
}
