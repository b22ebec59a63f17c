// Chemical reactions: reaction sides, reaction records and the generator of their equations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/rcobj.h"

namespace quorlin {

// One term of a side: a coefficient of at least 1 and the substance name as written.
struct term {
    int32_t coefficient;
    std::string name;
};

// The parsed form of one reaction side, shared by counted references across the libraries.
// Virtual operations, in this order: destructor, text.
class enode : public RCObj {
public:
    ~enode() override;
    // The side written back without blanks, for example 2A+B.
    virtual std::string text() const = 0;
};

// A side: its terms in source order.
class side : public enode, public std::vector<term> {
public:
    ~side() override;
    std::string text() const override;
};

// Reads one side ("2A + B"); throws xerr_parse with places counted from the start of the text.
RCPtr<enode> parse(const std::string& text);

// One reaction. The main program's stored record derives from it and the reaction server
// copies it, so the order and widths of these fields are fixed (asserted below).
// Copying adds a reference to each side; destruction drops the right side first, then the left.
struct rxn {
    int32_t number = 0;
    RCPtr<enode> left;
    RCPtr<enode> right;
    float kf = 0;
    float kr = 0;

    // RXNn = Knf*A^2*B - Knr*C
    std::string getRateEqn() const;
    // Knf = kf
    std::string getKfEqn() const;
    // Knr = kr
    std::string getKrEqn() const;
};
static_assert(sizeof(RCPtr<enode>) == 8, "a counted pointer is two pointers");
static_assert(offsetof(rxn, number) == 0, "reaction record layout");
static_assert(offsetof(rxn, left) == 4, "reaction record layout");
static_assert(offsetof(rxn, right) == 12, "reaction record layout");
static_assert(offsetof(rxn, kf) == 20, "reaction record layout");
static_assert(offsetof(rxn, kr) == 24, "reaction record layout");
static_assert(sizeof(rxn) == 28, "reaction record layout");

// "reaction N already exists" or "reaction N not found".
class rxn_error : public std::exception {
public:
    rxn_error(int number, const char* phrase);
    ~rxn_error() override;
    const char* what() const noexcept override;

    std::string message;
};

// "Substance "NAME" not found".
class sub_not_found : public std::exception {
public:
    explicit sub_not_found(const std::string& name);
    ~sub_not_found() override;
    const char* what() const noexcept override;

    std::string message;
};

// The reactions of one document, keyed by number, with the initial amounts of their substances.
// Substance names compare case-insensitively (cstring::cmp).
// Virtual operations, in this order: destructor, add, has, get, remove, nextNumber, substances, getInitial,
// setInitial, getInitEqns, getDiffEqns. The main program and the reaction server call through it.
class generator {
public:
    // A new empty generator, owned by the caller.
    static generator* create();

    virtual ~generator();
    // Adds a copy; rxn_error when the number is taken.
    virtual void add(const rxn& r) = 0;
    virtual bool has(int n) const = 0;
    // rxn_error when there is no reaction n.
    virtual const rxn& get(int n) const = 0;
    virtual void remove(int n) = 0;
    // 1 with no reactions, else the largest number plus 1.
    virtual int nextNumber() const = 0;
    // The names of every substance that a reaction uses, in name order.
    virtual std::vector<std::string> substances() const = 0;
    // sub_not_found for a name that no reaction uses.
    virtual float getInitial(const std::string& name) const = 0;
    virtual void setInitial(const std::string& name, float amount) = 0;
    // INIT and d/dt lines of the substances whose lowest-numbered reaction is n; prefix may be null.
    virtual std::string getInitEqns(int n, const char* prefix) const = 0;
    virtual std::string getDiffEqns(int n, const char* prefix) const = 0;

    // The complete equation text of reaction n, every line ending in "\n".
    std::string generate(int n) const;
};

}
