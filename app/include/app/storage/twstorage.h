// Content of an equations or notes editor without a window: text, style runs, embedded objects
// (opaque objects and reactions) and the initial amounts of the reactions' substances.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "engine/quorlin.h"
#include "engine/rcobj.h"

class OffsetMap;
class TagReader;
class TagWriter;
struct IStorage;
struct IUnknown;

class TWStorage {
public:
    // An embedded object; it occupies one character of the text at its position.
    // ORDER OBJECT: destructor, make storage, save.
    class Object : public RCObj {
    public:
        ~Object() override;
        // A new in-memory storage holding the object, from which the editor loads it; null
        // when none can be made. The caller releases it.
        virtual IStorage* makeStorage() const = 0;
        // Writes the object's own items into its entry of the objects record.
        virtual void save(TagWriter& record) const = 0;
    };

    // An object of another program, kept as the bytes of its saved storage (item 2).
    class OleObj : public Object {
    public:
        explicit OleObj(const std::string& bytes) : bytes(bytes) {}
        ~OleObj() override;
        // The storage those bytes hold.
        IStorage* makeStorage() const override;
        void save(TagWriter& record) const override;
        std::string bytes;
    };

    // A reaction object (item 3: number, both sides, kf, kr).
    class Quorlin : public Object, public quorlin::rxn {
    public:
        explicit Quorlin(const quorlin::rxn& r) : quorlin::rxn(r) {}
        ~Quorlin() override;
        // A reaction object created by class id, given this record and saved into the storage;
        // null when the class is not served or the object cannot save.
        IStorage* makeStorage() const override;
        void save(TagWriter& record) const override;
    };

    struct Substance {
        std::string name;
        float initial;
    };

    struct FontLess {
        bool operator()(const FontSpec& a, const FontSpec& b) const { return FontSpec::Compare(a, b) < 0; }
    };
    typedef std::map<FontSpec, int, FontLess> StyleMap;

    struct StyleRun {
        int length;
        StyleMap::const_iterator style;
    };

    typedef std::map<int, RCPtr<Object>> ObjectMap;

    TWStorage() = default;
    // A copy's runs refer to its own styles; the objects are shared.
    TWStorage(const TWStorage& o);
    TWStorage& operator=(const TWStorage& o);
    TWStorage(TWStorage&&) = default;
    TWStorage& operator=(TWStorage&&) = default;

    // Empties text, objects, substances, styles and runs.
    void clear();

    // The record under id of parent: 0 text, 3 runs with 4 styles, 1 objects, 2 substances.
    void save(TagWriter& parent, int id) const;
    // Reads a record into an empty storage. "invalid style index", "missing style info", the
    // reaction parser's errors, "corrupt file" for an object outside the text.
    void load(const TagReader& record);

    // Appends a run of that font; an equal font shares its style index.
    void addStyleRun(const FontSpec& font, int length);
    // Enters an object at a free position inside the text; false when the place is taken or
    // outside the text.
    bool addObject(int position, const RCPtr<Object>& object);
    // An editor's live object at position: a reaction object as a copy of its reaction, any
    // other object as the bytes of its saved storage. False when nothing could be stored (a
    // reaction object without its record, an object that cannot save, a place taken).
    bool addOleObject(int position, IUnknown* object);

    // Every reaction into the generator in position order, then the substance amounts.
    void fillGenerator(quorlin::generator& g) const;
    // Stored amounts into the generator; a substance no reaction uses any more is passed over.
    void applySubstances(quorlin::generator& g) const;
    // One substance per name of the generator with its initial amount.
    void takeSubstances(const quorlin::generator& g);
    // Brings the reaction objects and their lines in line with the generator; the style runs
    // lose the characters removed, and a new line takes the style of the character before it.
    void takeReactions(const quorlin::generator& g);
    // Moves the objects at or after position by delta; "TWStorage map has been corrupted!"
    // when the positions are no longer increasing and non-negative.
    void shiftObjects(int position, int delta);

    // The equation text with every reaction replaced by its generated equations (numbers with
    // the application's decimal point); map, when given, maps its positions back to ours.
    std::string makeEquationText(OffsetMap* map = nullptr) const;
    // Line ends to CR LF and, from the Mac character set, its symbols to their equation forms;
    // objects and runs follow.
    void translateText(bool fromMac);

    std::string text;
    ObjectMap objects;
    std::vector<Substance> substances;
    StyleMap styles;
    std::vector<StyleRun> runs;
};
