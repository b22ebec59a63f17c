// Identifiers of plotted or reported quantities: symbols with a measure, parameters, datasets and
// the element index of an array.
#pragma once

#include <memory>
#include <string>

class symbol;
class DatasetManager;
class SymID;
class PrmID;
class IdxID;
class DatID;

// ORDER VARID: clone, name, matches, then the four kind tests.
class VarID {
public:
    // Holders delete kinds through this base.
    virtual ~VarID();
    virtual VarID* clone() const = 0;
    virtual void name(std::string& out) const = 0;
    virtual bool matches(const VarID& other) const = 0;
    virtual const SymID* asSymID() const { return nullptr; }
    virtual const PrmID* asPrmID() const { return nullptr; }
    virtual const IdxID* asIdxID() const { return nullptr; }
    virtual const DatID* asDatID() const { return nullptr; }

    // The name as a value.
    std::string displayName() const
    {
        std::string s;
        name(s);
        return s;
    }
};

// Measures of a parameter plot. ORDER MEASURE: the words of SymID::formatName.
enum {
    MEASURE_NONE = -1,
    MEASURE_INIT, MEASURE_FINAL, MEASURE_MIN, MEASURE_MAX, MEASURE_MEAN, MEASURE_STD,
    MEASURE_FREQ, MEASURE_AMPL,
    MEASURE_COUNT
};
// "init", "final", "min", "max", "mean", "std", "freq", "ampl"; null outside 0..7.
const char* MeasureWord(int measure);

class SymID : public VarID {
public:
    explicit SymID(symbol* s, int measure = MEASURE_NONE) : sym(s), measure(measure) {}
    VarID* clone() const override { return new SymID(*this); }
    void name(std::string& out) const override { formatName(out, -1); }
    // Same symbol and measure, or either measure -1.
    bool matches(const VarID& other) const override;
    const SymID* asSymID() const override { return this; }

    // The name, "(measure)", and for an array "[" the subscripts of element (none below 0) "]".
    void formatName(std::string& out, int element) const;

    symbol* sym;
    int measure;
};

class PrmID : public VarID {
public:
    explicit PrmID(symbol* s) : sym(s) {}
    VarID* clone() const override { return new PrmID(*this); }
    void name(std::string& out) const override;
    bool matches(const VarID& other) const override;
    const PrmID* asPrmID() const override { return this; }

    symbol* sym;
};

class IdxID : public VarID {
public:
    VarID* clone() const override { return new IdxID; }
    void name(std::string& out) const override { out = "[i]"; }
    bool matches(const VarID& other) const override { return other.asIdxID() != nullptr; }
    const IdxID* asIdxID() const override { return this; }
};

class DatID : public VarID {
public:
    DatID(const DatasetManager* m, int id) : manager(m), id(id) {}
    VarID* clone() const override { return new DatID(*this); }
    void name(std::string& out) const override;
    // The same dataset id; the manager is not compared.
    bool matches(const VarID& other) const override;
    const DatID* asDatID() const override { return this; }

    const DatasetManager* manager;
    int id;
};

// Owns one VarID; the base of list items and y-variable entries.
class XVarID {
public:
    explicit XVarID(VarID* v = nullptr) : var(v) {}
    XVarID(const XVarID& o) : var(o.var ? o.var->clone() : nullptr) {}
    XVarID& operator=(const XVarID& o)
    {
        var.reset(o.var ? o.var->clone() : nullptr);
        return *this;
    }
    virtual ~XVarID();

    const VarID* get() const { return var.get(); }
    void set(VarID* v) { var.reset(v); }
    void name(std::string& out) const
    {
        if (var)
            var->name(out);
        else
            out.clear();
    }

private:
    std::unique_ptr<VarID> var;
};

// A graph page's y variable: the identifier, shown, on the right axis.
class YVarID : public XVarID {
public:
    explicit YVarID(VarID* v = nullptr, bool shown = true, bool right = false)
        : XVarID(v), shown(shown), right(right)
    {
    }
    bool shown;
    bool right;
};

// "INIT " and the name for a parameter that is also a variable's initial value, else the name.
std::string SymbolDisplayName(const symbol* s);
