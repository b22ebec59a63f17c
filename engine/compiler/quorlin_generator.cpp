// The reactions of one document and the equation text of each, with its substances.
#include "engine/quorlin.h"

#include <cstdint>
#include <limits>
#include <map>

#include "quorlin_util.h"
#include "engine/xerr.h"

namespace quorlin {

namespace {
// Decides which names are the same substance: two names that cstring::cmp finds equal share one
// entry, whatever std::string would say.
struct name_less {
    bool operator()(const std::string& a, const std::string& b) const { return cstring::cmp(a, b) < 0; }
};

struct substance {
    // Net coefficient per reaction number (right side minus left side). 64-bit, so that a sum
    // of 32-bit coefficients of one name cannot overflow.
    std::map<int, int64_t> coefficients;
    float initial = 0;
};

// The reactions are the primary data and the substance list is derived from them. Adding or
// removing a reaction only marks the list as stale; the next query rebuilds it. The list is
// mutable for that reason, so even a const call may change it.
class gen : public generator {
public:
    void add(const rxn& r) override;
    bool has(int n) const override;
    const rxn& get(int n) const override;
    void remove(int n) override;
    int nextNumber() const override;
    std::vector<std::string> substances() const override;
    float getInitial(const std::string& name) const override;
    void setInitial(const std::string& name, float amount) override;
    std::string getInitEqns(int n, const char* prefix) const override;
    std::string getDiffEqns(int n, const char* prefix) const override;

private:
    typedef std::map<std::string, substance, name_less> substance_map;
    // The substance map, rebuilt first when a reaction came or went.
    substance_map& subs() const;

    std::map<int, rxn> reactions;
    mutable substance_map substance_list;
    mutable bool dirty = false;
};

void gen::add(const rxn& r)
{
    // Checked before anything changes, so a refused reaction leaves the generator as it was.
    if (reactions.count(r.number))
        throw rxn_error(r.number, "already exists");
    reactions.emplace(r.number, r);
    dirty = true;
}

bool gen::has(int n) const { return reactions.count(n) != 0; }

const rxn& gen::get(int n) const
{
    const auto it = reactions.find(n);
    if (it == reactions.end())
        throw rxn_error(n, "not found");
    // The reference stays valid while other reactions are added or removed, but not after this one
    // is removed.
    return it->second;
}

void gen::remove(int n)
{
    const auto it = reactions.find(n);
    if (it == reactions.end())
        throw rxn_error(n, "not found");
    reactions.erase(it);
    dirty = true;
}

int gen::nextNumber() const
{
    if (reactions.empty())
        return 1;
    // The map is sorted, so its last key is the highest. Gaps are not filled: after 1, 2 and 5
    // comes 6.
    const int last = reactions.rbegin()->first;
    // Adding 1 to the largest int would overflow.
    if (last == std::numeric_limits<int>::max())
        throw xerr("no free reaction number");
    return last + 1;
}

gen::substance_map& gen::subs() const
{
    if (!dirty)
        return substance_list;
    // Initial amounts stay with the names that are still used.
    for (auto& s : substance_list)
        s.second.coefficients.clear();
    for (const auto& r : reactions) {
        const int n = r.first;
        // The index operator creates a missing substance with an initial amount of 0. With A on
        // the left and 2A on the right the net coefficient is -1 + 2 = 1. A net of 0 keeps its
        // entry, so the substance still counts as used.
        for (const term& t : terms_of(r.second.left))
            substance_list[t.name].coefficients[n] -= t.coefficient;
        for (const term& t : terms_of(r.second.right))
            substance_list[t.name].coefficients[n] += t.coefficient;
    }
    // An empty coefficient map means that no reaction names the substance any more. Its initial
    // amount goes with it, so if the name returns later it starts again from 0. erase hands back
    // the next iterator, as the erased one is no longer valid.
    for (auto it = substance_list.begin(); it != substance_list.end();) {
        if (it->second.coefficients.empty())
            it = substance_list.erase(it);
        else
            ++it;
    }
    dirty = false;
    return substance_list;
}

std::vector<std::string> gen::substances() const
{
    std::vector<std::string> names;
    for (const auto& s : subs())
        names.push_back(s.first);
    return names;
}

float gen::getInitial(const std::string& name) const
{
    const substance_map& m = subs();
    const auto it = m.find(name);
    if (it == m.end())
        throw sub_not_found(name);
    return it->second.initial;
}

void gen::setInitial(const std::string& name, float amount)
{
    // Going through subs() first makes the names of a newly added reaction available here.
    substance_map& m = subs();
    const auto it = m.find(name);
    if (it == m.end())
        throw sub_not_found(name);
    // The list need not be marked stale, because coefficients do not depend on amounts.
    it->second.initial = amount;
}

std::string gen::getInitEqns(int n, const char* prefix) const
{
    std::string out;
    for (const auto& s : subs()) {
        // Only the lowest-numbered reaction that uses a substance writes its line, so the texts of
        // all reactions together define it once. Reading the first entry is valid because subs()
        // leaves no substance without coefficients.
        if (s.second.coefficients.begin()->first != n)
            continue;
        if (prefix)
            out += prefix;
        out += "INIT " + s.first + " = " + float_text(s.second.initial) + "\n";
    }
    return out;
}

std::string gen::getDiffEqns(int n, const char* prefix) const
{
    std::string out;
    for (const auto& s : subs()) {
        if (s.second.coefficients.begin()->first != n)
            continue;
        if (prefix)
            out += prefix;
        out += "d/dt(" + s.first + ") = ";
        // The equation sums over all reactions, not just n. If A has -2 in reaction 1 and 1 in
        // reaction 2, reaction 1 writes "d/dt(A) = -2*RXN1+RXN2" and reaction 2 writes nothing for
        // A.
        for (const auto& c : s.second.coefficients) {
            out += c.second < 0 ? '-' : '+';
            // The sign is already written, so only the magnitude follows, and a magnitude of 1 is
            // left out.
            const int64_t a = c.second < 0 ? -c.second : c.second;
            if (a != 1)
                out += std::to_string(a) + "*";
            out += "RXN" + std::to_string(c.first);
        }
        out += "\n";
    }
    return out;
}
}

// The caller owns the new object.
generator* generator::create() { return new gen; }

generator::~generator() = default;

std::string generator::generate(int n) const
{
    // Throws for an unknown number before any text is built.
    const rxn& r = get(n);
    const char* indent = "     ";
    // A missing side is written as empty text, so the arrow still appears.
    std::string out = "{ " + std::to_string(n) + ": " + (r.left ? r.left->text() : std::string()) + " <--> " +
                      (r.right ? r.right->text() : std::string()) + " }\n";
    out += indent + r.getRateEqn() + "\n";
    out += indent + r.getKfEqn() + "\n";
    out += indent + r.getKrEqn() + "\n";
    out += getInitEqns(n, indent);
    out += getDiffEqns(n, indent);
    return out;
}

}
