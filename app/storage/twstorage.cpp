// Rich text storage: its record, style runs, objects and the reactions' lines.
#include "app/storage/twstorage.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/storage/storedrecords.h"
#include "app/storage/tagstream.h"
#include "engine/xerr.h"

// Keeps a rich text as characters, style runs measured in characters, objects keyed by the
// character they stand on, and initial values of substances, and converts all of it to and from
// tag records. Runs hold iterators into the style map, so the two must be copied and cleared
// together. Reactions pass to a generator through fillGenerator and come back through
// takeReactions, which changes text, runs and object positions in step. Loading appends to what is
// there, so it expects an empty storage.
TWStorage::Object::~Object() = default;
TWStorage::OleObj::~OleObj() = default;
TWStorage::Quorlin::~Quorlin() = default;

// Id 0 of the entry holds the position, written by TWStorage::save. A non-empty string under id 2
// is how load recognises this kind of object.
void TWStorage::OleObj::save(TagWriter& record) const { record.writeString(2, bytes); }

// Goes into a nested record under id 3, which load tries when the string under id 2 is empty. A
// null side is written as an empty string.
void TWStorage::Quorlin::save(TagWriter& record) const
{
    TagWriter r(record, 3);
    r.writeInt(0, number);
    r.writeString(1, left ? left->text() : std::string());
    r.writeString(2, right ? right->text() : std::string());
    r.writeFloat(3, kf);
    r.writeFloat(4, kr);
    r.finish();
}

TWStorage::TWStorage(const TWStorage& o)
    : text(o.text), objects(o.objects), substances(o.substances), styles(o.styles)
{
    runs.reserve(o.runs.size());
    // The iterators in o point into the styles of o, so each font is looked up in the map copied
    // here.
    for (const StyleRun& r : o.runs)
        runs.push_back(StyleRun{r.length, styles.find(r.style->first)});
}

TWStorage& TWStorage::operator=(const TWStorage& o)
{
    if (this != &o) {
        // The copy is complete before this storage is touched, so a throw while copying leaves it
        // as it was.
        TWStorage copy(o);
        *this = std::move(copy);
    }
    return *this;
}

void TWStorage::clear()
{
    text.clear();
    objects.clear();
    substances.clear();
    runs.clear();
    styles.clear();
}

void TWStorage::save(TagWriter& parent, int id) const
{
    TagWriter w(parent, id);
    w.writeString(0, text);
    // Empty parts are left out; load sees a missing record as one without entries.
    if (!runs.empty()) {
        TagWriter rr(w, 3);
        for (size_t i = 0; i < runs.size(); ++i) {
            TagWriter run(rr, static_cast<int>(i));
            run.writeInt(0, runs[i].length);
            // Refers to the style by its number, which is also the id its font gets in the style
            // record below.
            run.writeInt(1, runs[i].style->second);
            run.finish();
        }
        rr.finish();
        TagWriter sr(w, 4);
        for (const auto& s : styles)
            WriteFontSpec(sr, s.second, s.first);
        sr.finish();
    }
    if (!objects.empty()) {
        TagWriter orec(w, 1);
        int k = 0;
        for (const auto& o : objects) {
            TagWriter entry(orec, k++);
            entry.writeInt(0, o.first);
            o.second->save(entry);
            entry.finish();
        }
        orec.finish();
    }
    if (!substances.empty()) {
        TagWriter srec(w, 2);
        for (size_t i = 0; i < substances.size(); ++i) {
            TagWriter s(srec, static_cast<int>(i));
            s.writeString(0, substances[i].name);
            s.writeFloat(1, substances[i].initial);
            s.finish();
        }
        srec.finish();
    }
    w.finish();
}

void TWStorage::load(const TagReader& record)
{
    // Comes first, because the object positions are checked against the length of the text.
    text = record.readString(0);

    const TagReader runRecord(record, 3);
    const TagReader styleRecord(record, 4);
    const int styleCount = static_cast<int>(styleRecord.entries().size());
    // Leads from the style numbers in the record to entries of the map here, so a font shared by
    // many runs is read once.
    std::map<int, StyleMap::const_iterator> byIndex;
    for (const auto& e : runRecord.entries()) {
        const TagReader run(runRecord, e.first);
        const int index = run.readInt(1, -1);
        // Styles are saved under consecutive numbers from 0, so the count of entries bounds the
        // index.
        if (index < 0 || index >= styleCount)
            throw std::runtime_error("invalid style index");
        auto it = byIndex.find(index);
        if (it == byIndex.end()) {
            FontSpec f;
            if (!ReadFontSpec(styleRecord, index, f))
                throw std::runtime_error("missing style info");
            // Numbers are given afresh in order of first use: runs with styles 2, 0, 2 get 0, 1,
            // 0. Equal fonts fall together into one entry.
            const auto s = styles.emplace(f, static_cast<int>(styles.size())).first;
            it = byIndex.emplace(index, s).first;
        }
        const int length = run.readInt(0, 0);
        if (length < 0)
            throw std::runtime_error("corrupt file");
        runs.push_back(StyleRun{length, it->second});
    }

    const TagReader objectRecord(record, 1);
    for (const auto& e : objectRecord.entries()) {
        const TagReader entry(objectRecord, e.first);
        const int position = entry.readInt(0, 0);
        RCPtr<Object> object;
        const std::string bytes = entry.readString(2);
        if (!bytes.empty()) {
            object = RCPtr<Object>(new OleObj(bytes));
        } else {
            const TagReader q(entry, 3);
            // An entry with neither kind of object is skipped, before its position is checked.
            if (q.empty())
                continue;
            quorlin::rxn r;
            r.number = q.readInt(0, 0);
            r.left = quorlin::parse(q.readString(1));
            r.right = quorlin::parse(q.readString(2));
            r.kf = q.readFloat(3, 1.0f);
            r.kr = q.readFloat(4, 1.0f);
            object = RCPtr<Object>(new Quorlin(r));
        }
        // An object stands on a character of the text.
        if (position < 0 || position >= static_cast<int>(text.size()))
            throw std::runtime_error("corrupt file");
        // If two entries name the same position, the first one stays.
        objects.emplace(position, object);
    }

    const TagReader substanceRecord(record, 2);
    for (const auto& e : substanceRecord.entries()) {
        const TagReader s(substanceRecord, e.first);
        substances.push_back(Substance{s.readString(0), s.readFloat(1, 0.0f)});
    }
}

void TWStorage::addStyleRun(const FontSpec& font, int length)
{
    // The size before insertion is the new style's number, so numbers run from 0 without gaps; a
    // font already present keeps its own.
    const auto s = styles.emplace(font, static_cast<int>(styles.size())).first;
    runs.push_back(StyleRun{length, s});
}

// Returns false for a null object, a position outside the text, or a character that already has an
// object.
bool TWStorage::addObject(int position, const RCPtr<Object>& object)
{
    if (!object || position < 0 || position >= static_cast<int>(text.size()))
        return false;
    return objects.emplace(position, object).second;
}

namespace {

const TWStorage::Quorlin* AsReaction(const RCPtr<TWStorage::Object>& o)
{
    return dynamic_cast<const TWStorage::Quorlin*>(o.get());
}

// The n characters from at leave the runs that cover them; a run left empty goes.
void RemoveFromRuns(std::vector<TWStorage::StyleRun>& runs, int at, int n)
{
    int start = 0;
    for (auto it = runs.begin(); it != runs.end();) {
        const int end = start + it->length;
        // With runs of 5, 3 and 4, removing 4 characters from 4 overlaps them by 1, 3 and 0: the
        // first shrinks to 4, the second goes and the third stays.
        const int overlap = std::min(end, at + n) - std::max(start, at);
        // Advanced before the length changes, since at and n refer to the text before the removal.
        start = end;
        if (overlap <= 0) {
            ++it;
            continue;
        }
        it->length -= overlap;
        it = it->length == 0 ? runs.erase(it) : it + 1;
    }
}

// n characters inserted at p take the style of the character before them (the first run's at
// the start); text past the runs stays without them.
void InsertIntoRuns(std::vector<TWStorage::StyleRun>& runs, int p, int n)
{
    int start = 0;
    for (TWStorage::StyleRun& r : runs) {
        const int end = start + r.length;
        // At a border the earlier run grows: with runs of 3 and 4, inserting at 3 extends the
        // first, which covers character 2.
        if (p == 0 || (p - 1 >= start && p - 1 < end)) {
            r.length += n;
            return;
        }
        start = end;
    }
}

}

void TWStorage::fillGenerator(quorlin::generator& g) const
{
    // The reactions go in first, because setInitial throws for a substance the generator does not
    // know.
    for (const auto& o : objects)
        if (const Quorlin* q = AsReaction(o.second))
            g.add(*q);
    applySubstances(g);
}

void TWStorage::applySubstances(quorlin::generator& g) const
{
    for (const Substance& s : substances) {
        // A reaction deleted in the editor leaves its substances behind: they no longer count.
        try {
            g.setInitial(s.name, s.initial);
        } catch (const quorlin::sub_not_found&) {
        }
    }
}

// Appends, so the caller clears the old list first.
void TWStorage::takeSubstances(const quorlin::generator& g)
{
    for (const std::string& name : g.substances())
        substances.push_back(Substance{name, static_cast<float>(g.getInitial(name))});
}

// Moves the objects at or after position by delta. Positions must stay non-negative and distinct:
// with objects at 2 and 5, moving from 5 by -3 would put both on 2, which throws.
void TWStorage::shiftObjects(int position, int delta)
{
    ObjectMap moved;
    int last = -1;
    bool ok = true;
    for (const auto& o : objects) {
        const int p = o.first >= position ? o.first + delta : o.first;
        if (p < 0 || p <= last)
            ok = false;
        last = p;
        moved.emplace_hint(moved.end(), p, o.second);
    }
    if (!ok)
        throw std::runtime_error("TWStorage map has been corrupted!");
    // Swapped in last, so a throw leaves the old map in place.
    objects.swap(moved);
}

void TWStorage::takeReactions(const quorlin::generator& g)
{
    const auto crlfAt = [this](int at) {
        return at + 1 < static_cast<int>(text.size()) && text[at] == '\r' && text[at + 1] == '\n';
    };
    // Where the next new reaction is inserted: behind the line handled last.
    int p = 0;
    // Reactions the generator no longer has leave with their line.
    for (auto it = objects.begin(); it != objects.end();) {
        const Quorlin* q = AsReaction(it->second);
        // Other kinds of objects stay where they are.
        if (!q || g.has(q->number)) {
            ++it;
            continue;
        }
        const int at = it->first;
        // The line end goes too, unless its line feed ends the text.
        const int n = crlfAt(at + 1) && at + 2 != static_cast<int>(text.size()) - 1 ? 3 : 1;
        objects.erase(it);
        text.erase(at, n);
        RemoveFromRuns(runs, at, n);
        shiftObjects(at + 1, -n);
        p = at;
        // shiftObjects has replaced the map, so the iterator is looked up again; the next object
        // may now stand at this position.
        it = objects.lower_bound(at);
    }
    // Numbers may have gaps, left by reactions that were removed.
    for (int n = 1; n < g.nextNumber(); ++n) {
        if (!g.has(n))
            continue;
        RCPtr<Object> fresh(new Quorlin(g.get(n)));
        ObjectMap::iterator found = objects.end();
        // The map is ordered by position, so finding a number takes a full search.
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const Quorlin* q = AsReaction(it->second);
            if (q && q->number == n) {
                found = it;
                break;
            }
        }
        if (found != objects.end()) {
            found->second = fresh;
            // Behind the object and its line end: an object at 4 gives 7 with a line end and 5
            // without.
            p = found->first + 1 + (crlfAt(found->first + 1) ? 2 : 0);
            continue;
        }
        // A line end already at p is used for the new line, so just the object's character is
        // added.
        const std::string line = crlfAt(p) ? " " : " \r\n";
        text.insert(static_cast<size_t>(p), line);
        InsertIntoRuns(runs, p, static_cast<int>(line.size()));
        // Moves any object at p out of the way, so the position is free for the new one.
        shiftObjects(p, static_cast<int>(line.size()));
        if (!objects.emplace(p, fresh).second)
            throw std::runtime_error("object insertion failed");
        // Either way a character and its two-character line end now stand at p.
        p += 3;
    }
    // The generator's list replaces the old one, so substances of removed reactions disappear
    // here.
    substances.clear();
    takeSubstances(g);
}
