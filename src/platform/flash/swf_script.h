// The values scripts work with, their conversions, and the variables they
// keep on timelines.
//
// Every string a script holds counts its bytes against one budget per
// movie (SwfLimits::maxScriptBytes), as does every variable; a string
// that would pass the budget is made empty and a variable that would pass
// it is not made, so a script that doubles a string each time it runs
// stops growing.
//
// UI thread only.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tolvanix::platform::swf {

class ScriptHost;
struct Clip;
struct ScriptFunction;

// Bytes that scripts may still hold.
class ScriptBudget {
  public:
    explicit ScriptBudget(std::int64_t bytes) : left_(bytes) {}
    bool Take(std::int64_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }
    void Give(std::int64_t bytes) { left_ += bytes; }
    std::int64_t Left() const { return left_; }

  private:
    std::int64_t left_;
};

// The object, its bytes counted against the budget while it lives; null
// when they would pass it.
template <typename T>
std::shared_ptr<const T> Counted(T object, std::int64_t bytes, const std::shared_ptr<ScriptBudget>& budget) {
    if (!budget->Take(bytes)) return nullptr;
    return std::shared_ptr<const T>(new T(std::move(object)), [budget, bytes](const T* p) {
        budget->Give(bytes);
        delete p;
    });
}

struct ScriptValue {
    enum class Kind : std::uint8_t { Undefined, Null, Bool, Number, String, Clip, Function };
    Kind kind = Kind::Undefined;
    double number = 0;                         // a number; 0 or 1 for a bool
    std::shared_ptr<const QByteArray> string;  // counted against the budget
    std::weak_ptr<Clip> clip;                  // a sprite instance (gone: undefined)
    std::shared_ptr<const ScriptFunction> function;

    static ScriptValue Make(Kind kind, double number = 0) {
        ScriptValue v;
        v.kind = kind;
        v.number = number;
        return v;
    }
    static ScriptValue Null() { return Make(Kind::Null); }
    static ScriptValue Bool(bool b) { return Make(Kind::Bool, b ? 1.0 : 0.0); }
    static ScriptValue Number(double n) { return Make(Kind::Number, n); }
    static ScriptValue Of(const std::shared_ptr<Clip>& clip) {
        ScriptValue v = Make(Kind::Clip);
        v.clip = clip;
        return v;
    }
    // The string, counted against the budget; empty when it would pass it.
    static ScriptValue String(const QByteArray& bytes, const std::shared_ptr<ScriptBudget>& budget);
    const QByteArray& Text() const;  // a string's bytes (empty for other kinds)
};

// A function a script defined (DefineFunction or DefineFunction2).
struct ScriptFunction {
    QByteArrayView code;  // its body, within the movie's bytes
    bool second = false;  // DefineFunction2: registers and preloads
    std::vector<QByteArray> params;
    std::vector<std::uint8_t> paramRegisters;  // DefineFunction2; 0: a local variable
    int registerCount = 0;
    std::uint16_t flags = 0;
    std::weak_ptr<Clip> scope;  // the timeline it was defined on
    std::shared_ptr<const std::vector<QByteArray>> constants;
};

// The variables of one timeline (or a function call's locals), by name as
// scripts spell it (in lower case for movies before version 7, whose names
// ignore case).
class ScriptVariables {
  public:
    explicit ScriptVariables(std::shared_ptr<ScriptBudget> budget) : budget_(std::move(budget)) {}
    ~ScriptVariables();
    ScriptVariables(const ScriptVariables&) = delete;
    ScriptVariables& operator=(const ScriptVariables&) = delete;

    const ScriptValue* Find(const QByteArray& name) const;
    // False when a new variable would pass the budget (it is not made).
    bool Set(const QByteArray& name, ScriptValue value);
    bool Erase(const QByteArray& name);
    const std::map<QByteArray, ScriptValue>& All() const { return values_; }

  private:
    static std::int64_t Cost(const QByteArray& name);
    std::shared_ptr<ScriptBudget> budget_;
    std::map<QByteArray, ScriptValue> values_;
};

// The conversions of values, the same for every action and for a text field
// bound to a variable. A string: movies before version 7 write undefined as
// "", and a sprite instance reads as its dot path ("_level0.a.b").
QByteArray ScriptString(ScriptHost& host, const ScriptValue& value);
// A number: a string as it spells one ("0x" for hexadecimal); what spells
// none is NaN, or 0 before version 5; undefined and null are NaN from
// version 7, 0 before.
double ScriptNumber(const ScriptValue& value, int version);
// A truth: before version 7 a string is true when it spells a number other
// than 0, from it when it is not empty.
bool ScriptBool(const ScriptValue& value, int version);
// The number a sprite property is set to: a string as it spells a decimal
// number, a truth or a number as it is; anything else is NaN, which leaves
// the property as it was.
double PropertyNumber(const ScriptValue& value);
// The integer of a number that bit operations take (modulo 2 to the 32nd;
// NaN and infinities are 0).
std::int32_t ScriptInt32(double number);
// The paths of a sprite instance: its slash path ("/a/b", "/" for the main
// timeline), and its dot path ("_level0.a.b", "_level0").
QByteArray TargetPath(ScriptHost& host, const std::shared_ptr<Clip>& clip);
QByteArray DotPath(ScriptHost& host, const std::shared_ptr<Clip>& clip);

}  // namespace tolvanix::platform::swf
