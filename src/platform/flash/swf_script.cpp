/*
 * Turns script values into text, numbers, truths and 32-bit integers, builds the slash and dot
 * paths of sprite instances, and keeps strings and variables counted against a shared
 * ScriptBudget. A string's bytes are taken from the budget when the string is made. They are given
 * back by its shared pointer's deleter when the last copy goes. A variable's name cost is taken
 * when Set first makes it and is given back by Erase or by the table's destructor.
 */
#include "platform/flash/swf_script.h"

#include <cmath>
#include <limits>

#include "platform/flash/swf_actions.h"

namespace tolvanix::platform::swf {

namespace {

// What a variable costs beyond its name's bytes.
constexpr std::int64_t kVariableCost = 64;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Kind = ScriptValue::Kind;

// Whole numbers below 1e15 in magnitude print as integers, so 5.0 gives "5" and -3.0 gives "-3".
// Other numbers print with 15 significant digits, so 0.1 gives "0.1" and 1e15 gives "1e+15".
// Negative zero equals 0 and prints "0".
QByteArray NumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    if (std::floor(n) == n && std::fabs(n) < 1e15) return QByteArray::number(static_cast<qint64>(n));
    return QByteArray::number(n, 'g', 15);
}

// Spaces around the text are ignored, and "0x" or "0X" followed by digits reads as hexadecimal, so
// " 0x1F " gives 31. A bare "0x" is too short for that branch and fails as a decimal. Text that
// spells no number gives NaN from version 5 and 0 before it.
double TextNumber(const QByteArray& text, int version) {
    const QByteArray t = text.trimmed();
    const double bad = version >= 5 ? kNaN : 0.0;
    if (t.isEmpty()) return bad;
    bool ok = false;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        const qlonglong n = t.mid(2).toLongLong(&ok, 16);
        return ok ? static_cast<double>(n) : bad;
    }
    const double n = t.toDouble(&ok);
    return ok ? n : bad;
}

// Deleter for counted strings: it gives back the size of the bytes actually stored, so the empty
// string kept when the budget was short returns 0.
struct GiveBack {
    std::shared_ptr<ScriptBudget> budget;
    void operator()(const QByteArray* bytes) const {
        budget->Give(bytes->size());
        delete bytes;
    }
};

}  // namespace

ScriptValue ScriptValue::String(const QByteArray& bytes, const std::shared_ptr<ScriptBudget>& budget) {
    ScriptValue v = Make(Kind::String);
    // When the budget cannot cover the bytes, nothing is taken and the value holds an empty
    // string, which keeps Take and Give balanced.
    const bool fits = budget->Take(bytes.size());
    v.string =
        std::shared_ptr<const QByteArray>(new QByteArray(fits ? bytes : QByteArray()), GiveBack{budget});
    return v;
}

const QByteArray& ScriptValue::Text() const {
    // A static empty array lets Text return a reference for every kind without allocating.
    static const QByteArray kEmpty;
    return kind == Kind::String && string ? *string : kEmpty;
}

ScriptVariables::~ScriptVariables() {
    // Only the name costs are returned here; each stored string gives its own bytes back when its
    // last owner drops it.
    for (const auto& [name, value] : values_) budget_->Give(Cost(name));
}

std::int64_t ScriptVariables::Cost(const QByteArray& name) {
    return name.size() + kVariableCost;
}

const ScriptValue* ScriptVariables::Find(const QByteArray& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

bool ScriptVariables::Set(const QByteArray& name, ScriptValue value) {
    const auto it = values_.find(name);
    // Overwriting keeps the same name, whose cost is already paid, so this path never fails.
    if (it != values_.end()) {
        it->second = std::move(value);
        return true;
    }
    // The cost is taken before the insert, so a refused variable leaves both the table and the
    // budget unchanged.
    if (!budget_->Take(Cost(name))) return false;
    values_.emplace(name, std::move(value));
    return true;
}

bool ScriptVariables::Erase(const QByteArray& name) {
    const auto it = values_.find(name);
    if (it == values_.end()) return false;
    budget_->Give(Cost(name));
    values_.erase(it);
    return true;
}

// --- conversions ------------------------------------------------------------

QByteArray ScriptString(ScriptHost& host, const ScriptValue& value) {
    switch (value.kind) {
        case Kind::Undefined:
            return host.Version() >= 7 ? "undefined" : "";
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return value.number != 0 ? "true" : "false";
        case Kind::Number:
            return NumberText(value.number);
        case Kind::String:
            return value.Text();
        case Kind::Clip: {
            const auto clip = value.clip.lock();
            // A clip that no longer exists reads as empty text.
            return clip ? DotPath(host, clip) : QByteArray();
        }
        case Kind::Function:
            return "[type Function]";
    }
    return {};
}

double ScriptNumber(const ScriptValue& value, int version) {
    switch (value.kind) {
        case Kind::Undefined:
        case Kind::Null:
            return version >= 7 ? kNaN : 0.0;
        case Kind::Bool:
        case Kind::Number:
            return value.number;
        case Kind::String:
            return TextNumber(value.Text(), version);
        default:
            return kNaN;
    }
}

bool ScriptBool(const ScriptValue& value, int version) {
    switch (value.kind) {
        case Kind::Undefined:
        case Kind::Null:
            return false;
        case Kind::Bool:
        case Kind::Number:
            // NaN counts as false, the same as 0.
            return value.number != 0 && !std::isnan(value.number);
        case Kind::String: {
            // From version 7 any non-empty string is true, even "0". Before it, "0", "abc" and ""
            // are all false.
            if (version >= 7) return !value.Text().isEmpty();
            const double n = TextNumber(value.Text(), version);
            return n != 0 && !std::isnan(n);
        }
        case Kind::Clip:
            return !value.clip.expired();
        case Kind::Function:
            return true;
    }
    return false;
}

double PropertyNumber(const ScriptValue& value) {
    if (value.kind == Kind::String) {
        bool ok = false;
        // Unlike ScriptNumber, there is no hexadecimal and no version rule here: "" or "abc" give
        // NaN.
        const double n = value.Text().trimmed().toDouble(&ok);
        return ok ? n : kNaN;
    }
    if (value.kind == Kind::Bool || value.kind == Kind::Number) return value.number;
    return kNaN;
}

std::int32_t ScriptInt32(double n) {
    if (!std::isfinite(n)) return 0;
    // Truncates, then wraps by 2 to the 32nd through an unsigned cast: 3e9 gives -1294967296, -1
    // stays -1 and 4294967297.9 gives 1.
    const double m = std::fmod(std::trunc(n), 4294967296.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(m)));
}

QByteArray TargetPath(ScriptHost& host, const std::shared_ptr<Clip>& clip) {
    QByteArray path;
    int steps = 0;
    // Walks up from the clip, putting each name in front, and stops before the main timeline (the
    // clip with no parent), so b inside a on the root gives "/a/b". The step limit ends the walk
    // on an overlong chain.
    for (auto c = clip; c && steps <= host.Limits().maxNesting + 1; c = host.Parent(*c), ++steps) {
        if (!host.Parent(*c)) break;
        path = "/" + host.Name(*c) + path;
    }
    return path.isEmpty() ? QByteArray("/") : path;
}

QByteArray DotPath(ScriptHost& host, const std::shared_ptr<Clip>& clip) {
    const QByteArray slash = TargetPath(host, clip);
    // The root reads "_level0"; otherwise the slash path "/a/b" becomes "_level0.a.b".
    if (slash == "/") return "_level0";
    QByteArray dots = slash;
    dots.replace('/', '.');
    return "_level0" + dots;
}

}  // namespace tolvanix::platform::swf
