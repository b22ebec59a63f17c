// vrun doc new and doc resave, run as the program: bytes written and the model state they keep.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "doc_support.h"
#include "platform/core/strings.h"

using namespace doc_test;

namespace {

// Runs the program through the shell and returns its exit code, or -1 if it didn't exit normally,
// so a crash matches neither the 0 nor the 1 expected by the tests. Arguments aren't quoted: a
// path with a space would be split.
int Vrun(const std::string& args)
{
    const std::string cmd = std::string(VELMORA_BIN_DIR) + "/vrun " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Item 9 of a document file as a model-state record reader's input.
std::string ModelState(const std::string& file)
{
    std::istringstream in(Get(file));
    TagReader root(in);
    return root.readString(9);
}

}  // namespace

// Resaving without changes must be stable, so the chain goes from a to b to c: the second step
// starts from a file that resave itself wrote. The fixed size catches a change in the written form
// that both commands would share and a comparison between them would miss.
TEST(VrunDoc, NewWritesTheStartingEquationsAndResaveKeepsEveryByte)
{
    TempDir d;
    Put(d.File("a.txt"), "a=1\r\n");
    ASSERT_EQ(Vrun("doc new --text " + d.File("a.txt") + " " + d.File("a.vlx")), 0);
    const std::string first = Get(d.File("a.vlx"));
    EXPECT_EQ(first.size(), 192u);
    ASSERT_EQ(Vrun("doc resave " + d.File("a.vlx") + " " + d.File("b.vlx")), 0);
    EXPECT_EQ(Get(d.File("b.vlx")), first);
    ASSERT_EQ(Vrun("doc resave " + d.File("b.vlx") + " " + d.File("c.vlx")), 0);
    EXPECT_EQ(Get(d.File("c.vlx")), first);

    ASSERT_EQ(Vrun("doc new " + d.File("n.vlx")), 0);
    std::istringstream in(Get(d.File("n.vlx")));
    TagReader root(in);
    // Without --text, the equations come from the application's string 332.
    EXPECT_EQ(root.readString(0), LoadAppString(332));
    EXPECT_FALSE(root.readBool(6, true));   // no window open
}

// The equations say k = 3 and --set asks for 2, so a stored 2.0 can have come from the option
// alone. The method is stored in lower case although the equations write Euler.
TEST(VrunDoc, ResaveCompilesAndSetsParameters)
{
    TempDir d;
    Put(d.File("m.txt"), "METHOD Euler\r\nk = 3\r\nx' = -k*x\r\ninit x = 1\r\n");
    ASSERT_EQ(Vrun("doc new --text " + d.File("m.txt") + " " + d.File("m.vlx")), 0);
    ASSERT_EQ(Vrun("doc resave --compile --set k=2 " + d.File("m.vlx") + " " + d.File("s.vlx")), 0);
    const std::string state = ModelState(d.File("s.vlx"));
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(state[0], '\x40');
    std::istringstream sin(state);
    TagReader root(sin);
    EXPECT_EQ(root.readString(12), "euler");
    const TagReader params(root, 1);
    EXPECT_EQ(params.readString(0), "k");
    EXPECT_EQ(params.readDouble(1, 0), 2.0);
    EXPECT_EQ(params.readString(2), "");

    ASSERT_EQ(Vrun("doc resave --compile " + d.File("m.vlx") + " " + d.File("u.vlx")), 0);
    std::istringstream uin(ModelState(d.File("u.vlx")));
    TagReader uroot(uin);
    EXPECT_EQ(uroot.readString(12), "euler");
    // Without --set, k keeps the value from its equation and no parameter is stored: the state
    // records departures from the equations, not every value.
    EXPECT_TRUE(TagReader(uroot, 1).empty());

    // The stored state reaches the next compile.
    Doc back;
    std::string error;
    ASSERT_TRUE(back.doc.OnOpenDocument(d.File("s.vlx"), AppSettings::DefaultFontSpec(), error)) << error;
    // The equations still say 3; compiling is the step that applies the stored 2 to the new
    // model's parameter.
    ASSERT_TRUE(back.doc.CompileModel(false));
    EXPECT_EQ(back.doc.FindParameter("k")->param(), 2.0);

    // An unknown parameter name and a missing input file both end in an orderly exit with code 1.
    EXPECT_EQ(Vrun("doc resave --compile --set nothing=1 " + d.File("m.vlx") + " " + d.File("x.vlx")), 1);
    EXPECT_EQ(Vrun("doc resave " + d.File("missing.vlx") + " " + d.File("x.vlx")), 1);
}
