// vrun's reaction server commands: registration in the machine settings root, the storage of
// a reaction object, and its drawing.
//
//   vrun quorlin register LIB | unregister LIB | list
//   vrun quorlin save N LEFT RIGHT KF KR
//   vrun quorlin load HEX
//   vrun quorlin draw [--dpi D] [--flags F [--bold]] N:LEFT:RIGHT:KF:KR...
//
// register and unregister load LIB by path, call its export and print "result 0x%08X", then
// what list prints: "KEY = VALUE" for every default value under the class key and the program
// id's key (KEY below Software\Classes, in case-insensitive order). save, load and draw create
// reaction objects by class id, as the program does.
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "engine/quorlin.h"
#include "platform/com/comole.h"
#include "platform/com/comreaction.h"
#include "platform/core/muldiv.h"
#include "platform/core/settings.h"
#include "platform/draw/draw_qt.h"
#include "platform/draw/draw_record.h"
#include "platform/dynlib.h"
#include "vrun.h"

namespace vrun {

namespace {

// Runs the quorlin subcommands: quorlin_command looks the first word up in a table and hands the
// remaining arguments to a handler, whose return value is the exit code. Handlers turn text into a
// quorlin::rxn with Reaction, get an object from NewObject and reach its storage or drawing side
// through As. Malformed arguments leave as usage_error and setup failures as std::runtime_error,
// while several HRESULTs are printed as part of the output. List also serves Register and
// Unregister, which end by showing the keys as they then stand.
const char* const kClasses = "Software\\Classes";

// Bytes go through unsigned char so that the shift cannot give a negative index: 0xA5 gives
// digits[10] and digits[5], "A5".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses Hex and also takes lower-case digits: "1f" becomes 1 * 16 + 15 = 31. An empty string
// gives no bytes.
std::string Unhex(const std::string& hex)
{
    auto value = [&](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw usage_error{"load takes hexadecimal bytes"};
    };
    // Checked before the loop, which reads hex[i + 1] for each pair and relies on an even length.
    if (hex.size() % 2)
        throw usage_error{"load takes hexadecimal bytes"};
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
    return out;
}

// The whole string must be the number: from_chars stops at the first character it cannot use, so
// "12x" is caught by the pointer test and a value too large for int by the error code. A minus
// sign is accepted, a leading plus or space is not. The parameter what begins the error message.
int ToInt(const std::string& s, const char* what)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{std::string(what) + " takes a whole number"};
    return v;
}

// Same whole-string rule as ToInt. Exponents such as "1e-3" are accepted, and "1e50" is refused as
// out of float's range.
float ToFloat(const std::string& s)
{
    float v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{"a rate constant takes a number"};
    return v;
}

quorlin::rxn Reaction(const std::string& n, const std::string& left, const std::string& right,
                      const std::string& kf, const std::string& kr)
{
    quorlin::rxn r;
    r.number = ToInt(n, "a reaction");
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = ToFloat(kf);
    r.kr = ToFloat(kr);
    return r;
}

// Throws instead of returning a null pointer, so callers use the result without a test. The code
// buffer holds "0x", eight digits and the terminator, 11 of its 16 characters.
ComPtr<IReactionObject> NewObject()
{
    ComPtr<IReactionObject> object;
    const HRESULT hr =
        CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER, IID_IReactionObject, object.put_void());
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        throw std::runtime_error("cannot create the reaction object (" + std::string(code) + ")");
    }
    return object;
}

template <class I>
ComPtr<I> As(IUnknown* object, const IID& iid)
{
    ComPtr<I> p;
    if (FAILED(object->QueryInterface(iid, p.put_void())))
        throw std::runtime_error("the reaction object lacks an interface");
    return p;
}

void PrintResult(HRESULT hr) { std::printf("result 0x%08X\n", static_cast<unsigned>(hr)); }

int List(const std::vector<std::string>& args)
{
    if (!args.empty())
        throw usage_error{"quorlin list takes no arguments"};
    const SettingsStore& root = MachineSettings();
    std::vector<std::pair<std::string, std::string>> entries;
    // A std::function because the lambda calls itself. It collects keys relative to kClasses, and
    // a key without a default value adds no entry though its subkeys are still visited.
    std::function<void(const std::string&)> walk = [&](const std::string& key) {
        const std::string full = std::string(kClasses) + "\\" + key;
        if (auto v = root.ReadString(full, ""))
            entries.emplace_back(key, *v);
        for (const std::string& sub : root.SubKeys(full))
            walk(key + "\\" + sub);
    };
    // Either root may be absent, for example after unregistering; it is then skipped, and with
    // neither present the list is empty.
    for (const std::string& key : {"CLSID\\" + GuidToString(CLSID_ReactionObject), std::string("Velmora.Quorlin")})
        if (root.KeyExists(std::string(kClasses) + "\\" + key))
            walk(key);
    // Works on a copy, so the printed keys keep their case. The unsigned char parameter matters
    // because tolower is undefined for negative values.
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    // Keys that differ just in case compare equal and stay in the order of the walk. A parent key
    // sorts before its subkeys, being a prefix of them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return lower(a.first) < lower(b.first); });
    for (const auto& [key, value] : entries)
        std::printf("%s = %s\n", key.c_str(), value.c_str());
    return 0;
}

// One path for both exports, which share a signature: no arguments, an HRESULT back. A failed
// HRESULT shows in the result line and does not change the exit code, which is List's.
int CallExport(const std::vector<std::string>& args, const char* verb, const char* symbol)
{
    if (args.size() != 1)
        throw usage_error{std::string("quorlin ") + verb + " takes the library"};
    platform::DynLib lib(args[0]);
    if (!lib.IsLoaded())
        throw std::runtime_error("cannot load " + args[0] + ": " + lib.Error());
    auto fn = reinterpret_cast<DllRegisterServerFn>(lib.Symbol(symbol));
    if (!fn)
        throw std::runtime_error(args[0] + " does not export " + symbol);
    PrintResult(fn());
    // The result line is out before the listing starts, even if the listing then fails.
    std::fflush(stdout);
    return List({});
}

int Register(const std::vector<std::string>& args) { return CallExport(args, "register", "DllRegisterServer"); }
int Unregister(const std::vector<std::string>& args) { return CallExport(args, "unregister", "DllUnregisterServer"); }

// Saves a new object into a storage in memory, then reads that storage back to print what was
// written.
int Save(const std::vector<std::string>& args)
{
    if (args.size() != 5)
        throw usage_error{"quorlin save takes N LEFT RIGHT KF KR"};
    const quorlin::rxn r = Reaction(args[0], args[1], args[2], args[3], args[4]);
    ComPtr<IReactionObject> object = NewObject();
    object->SetReaction(r);
    ComPtr<IStorage> storage;
    if (FAILED(StgCreateOnMemory(storage.put())))
        throw std::runtime_error("no storage");
    // The last argument, false, tells the object that this is not the storage it was loaded from.
    const HRESULT hr = OleSave(As<IPersistStorage>(object.get(), IID_IPersistStorage).get(), storage.get(), false);
    if (FAILED(hr)) {
        PrintResult(hr);
        return 1;
    }
    // A null class id is what gets printed if the storage yields none.
    CLSID clsid = CLSID_NULL;
    ReadClassStg(storage.get(), &clsid);
    std::printf("class %s\n", GuidToString(clsid).c_str());
    CLIPFORMAT format = 0;
    LPOLESTR userType = nullptr;
    ReadFmtUserTypeStg(storage.get(), &format, &userType);
    std::printf("format %s\n", GetClipboardFormatName(format).c_str());
    std::printf("usertype %s\n", Utf8FromWide(userType).c_str());
    // The string was allocated for the caller, so it is freed here, after its last use.
    CoTaskMemFree(userType);
    ComPtr<IStream> stream;
    std::string bytes;
    // Without a stream A the bytes stay empty and the "A" line is still printed.
    if (SUCCEEDED(storage->OpenStream(u"A", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()))) {
        char buffer[256];
        uint32_t got = 0;
        // A short read also counts as success, so the end shows in got being 0: 300 bytes arrive
        // as 256, then 44, then 0.
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
            bytes.append(buffer, got);
    }
    std::printf("A %s\n", Hex(bytes).c_str());
    return 0;
}

// The storage handed to the object holds stream A and nothing else, with no class id or format
// written by this code. The HRESULT of Load is printed whether or not it failed, and the exit code
// stays 0.
int Load(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw usage_error{"quorlin load takes the bytes of stream A in hexadecimal"};
    const std::string bytes = Unhex(args[0]);
    ComPtr<IReactionObject> object = NewObject();
    ComPtr<IStorage> storage;
    ComPtr<IStream> stream;
    // The order carries the chain: each step uses what the one before it made, and the first
    // failure stops the rest.
    if (FAILED(StgCreateOnMemory(storage.put())) ||
        FAILED(storage->CreateStream(u"A", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, stream.put())) ||
        FAILED(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr)))
        throw std::runtime_error("no storage");
    // The stream was opened for exclusive use, so it is let go before the object opens it for
    // itself.
    stream.reset();
    PrintResult(As<IPersistStorage>(object.get(), IID_IPersistStorage)->Load(storage.get()));
    if (const quorlin::rxn* r = object->GetReaction())
        std::printf("reaction %d %s %s %g %g\n", r->number, r->left->text().c_str(), r->right->text().c_str(),
                    double(r->kf), double(r->kr));
    return 0;
}

// The host of the drawn objects: one generator of every reaction, the flags, Courier.
class DrawHost : public QuorlinCallback {
public:
    // The getters lend pointers to members that the host keeps owning, so the host must outlive
    // any object that has it as callback.
    quorlin::generator* GetGenerator() override { return generator.get(); }
    const int* GetDisplayFlags() override { return &flags; }
    const FontSpec* GetFont() override { return &font; }
    void OpenReaction(int) override {}

    std::unique_ptr<quorlin::generator> generator{quorlin::generator::create()};
    int flags = 0;
    FontSpec font;
};

// Parses everything first, then builds all the objects, and draws last. The host is declared
// before the objects and so is destroyed after them.
int Draw(const std::vector<std::string>& args)
{
    int dpi = 96;
    bool withHost = false, bold = false;
    DrawHost host;
    std::vector<quorlin::rxn> reactions;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option with no value after it falls through to the last branch and is reported as a
        // malformed reaction.
        if (args[i] == "--dpi" && i + 1 < args.size()) {
            dpi = ToInt(args[++i], "--dpi");
            if (dpi < 1)
                throw usage_error{"--dpi takes a positive number"};
        } else if (args[i] == "--flags" && i + 1 < args.size()) {
            host.flags = ToInt(args[++i], "--flags");
            // Giving --flags is what attaches the host, so "--flags 0" differs from leaving the
            // option out.
            withHost = true;
        } else if (args[i] == "--bold") {
            bold = true;
        } else {
            const std::vector<std::string> f = split(args[i], ':');
            if (f.size() != 5)
                throw usage_error{"a reaction to draw is N:LEFT:RIGHT:KF:KR"};
            reactions.push_back(Reaction(f[0], f[1], f[2], f[3], f[4]));
        }
    }
    if (reactions.empty())
        throw usage_error{"quorlin draw takes reactions"};
    // Tested after the loop, so --bold may stand before --flags.
    if (bold && !withHost)
        throw usage_error{"--bold goes with --flags"};
    host.font.face = "Courier";
    host.font.height = 200;
    host.font.bold = bold;
    host.font.pitchAndFamily = 0x31;

    // Lets the command run without a display, yet respects a platform already chosen. It has to
    // precede the QGuiApplication, which picks its platform when constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv, so both must live as long as app.
    int argc = 1;
    char name[] = "vrun";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    InfoDrawContext::SetScreenDpi(dpi, dpi);

    std::vector<ComPtr<IReactionObject>> objects;
    // A separate loop from the drawing, so that the shared generator knows each reaction before
    // the first object draws.
    for (const quorlin::rxn& r : reactions) {
        if (withHost)
            host.generator->add(r);
        objects.push_back(NewObject());
        objects.back()->SetReaction(r);
        if (withHost)
            objects.back()->SetCallback(&host);
    }
    QtTextMeasure measure;
    for (const ComPtr<IReactionObject>& object : objects) {
        SIZEL extent;
        const HRESULT hr = As<IOleObject>(object.get(), IID_IOleObject)->GetExtent(DVASPECT_CONTENT, &extent);
        if (FAILED(hr)) {
            PrintResult(hr);
            continue;
        }
        std::printf("extent %d %d\n", int(extent.cx), int(extent.cy));
        RecordingDrawContext dc(dpi, dpi);
        // Extents are in hundredths of a millimetre, 2540 to the inch: 5080 at 96 dpi makes 192
        // pixels.
        const RECTL bounds{0, 0, MulDiv(extent.cx, dpi, 2540), MulDiv(extent.cy, dpi, 2540)};
        As<IViewObject2>(object.get(), IID_IViewObject2)
            ->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds, nullptr, nullptr, 0);
        // Prints the recorded fills and texts in drawing order and passes over other operations.
        for (const DrawCall& c : dc.Calls()) {
            if (c.op == DrawOp::FillRect) {
                const Colour k = static_cast<Colour>(c.args[4]);
                std::printf("fill %d %d %d %d #%02X%02X%02X\n", c.args[0], c.args[1], c.args[2], c.args[3], RedOf(k),
                            GreenOf(k), BlueOf(k));
            } else if (c.op == DrawOp::TextOut) {
                // The text's size is measured here from the recorded font and string.
                const DrawSize s = measure.Extent(c.font, c.text);
                std::printf("text %d %d %d %d %d %s\n", c.args[0], c.args[1], s.cx, s.cy, c.font.weight,
                            c.text.c_str());
            }
        }
        // The object drops its pointer to the host, which lives on this function's stack.
        object->SetCallback(nullptr);
    }
    return 0;
}

struct subcommand {
    const char* name;
    command_fn fn;
};

const subcommand quorlin_subcommands[] = {
    {"register", Register}, {"unregister", Unregister}, {"list", List},
    {"save", Save},         {"load", Load},             {"draw", Draw},
};

int quorlin_command(const std::vector<std::string>& args)
{
    if (args.empty())
        throw usage_error{"missing quorlin subcommand"};
    // Names must match exactly, case included. The handler gets a copy of the arguments without
    // the subcommand name.
    for (const subcommand& s : quorlin_subcommands)
        if (args[0] == s.name)
            return s.fn(std::vector<std::string>(args.begin() + 1, args.end()));
    throw usage_error{"unknown quorlin subcommand " + args[0]};
}

// A namespace-scope object, so its constructor runs during static initialisation with no call from
// elsewhere.
const command quorlin_cmd("quorlin",
                          "  vrun quorlin register LIB | unregister LIB | list\n"
                          "  vrun quorlin save N LEFT RIGHT KF KR\n"
                          "  vrun quorlin load HEX\n"
                          "  vrun quorlin draw [--dpi D] [--flags F [--bold]] N:LEFT:RIGHT:KF:KR...",
                          quorlin_command);

}  // namespace

}  // namespace vrun
