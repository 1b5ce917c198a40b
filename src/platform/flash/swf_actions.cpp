#include "platform/flash/swf_actions.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/flash/swf_bits.h"
#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

namespace {

using Kind = ScriptValue::Kind;
using Value = ScriptValue;

constexpr const char* kPropertyNames[kPropCount] = {
    "_x",          "_y",     "_xscale",      "_yscale",    "_currentframe", "_totalframes",  "_alpha",
    "_visible",    "_width", "_height",      "_rotation",  "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",   "_highquality", "_focusrect", "_soundbuftime", "_quality",      "_xmouse",
    "_ymouse"};

// The property a member name stands for (ASCII case ignored), or -1.
int PropertyNamed(const QByteArray& name) {
    if (!name.startsWith('_')) return -1;
    for (int i = 0; i < kPropCount; ++i) {
        if (name.compare(kPropertyNames[i], Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A property index as scripts give it, -1 when it names none.
int PropertyIndex(double n) {
    return std::isfinite(n) && n >= 0 && n < static_cast<double>(kPropCount) ? static_cast<int>(n) : -1;
}

bool Is(const QByteArray& name, const char* word) {
    return name.compare(word, Qt::CaseInsensitive) == 0;
}

QByteArray NumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    if (std::floor(n) == n && std::fabs(n) < 1e15) return QByteArray::number(static_cast<qint64>(n));
    QByteArray text = QByteArray::number(n, 'g', 15);
    return text;
}

double TextNumber(const QByteArray& text, int version) {
    const QByteArray t = text.trimmed();
    const double bad = version >= 5 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    if (t.isEmpty()) return bad;
    bool ok = false;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        const qlonglong n = t.mid(2).toLongLong(&ok, 16);
        return ok ? static_cast<double>(n) : bad;
    }
    const double n = t.toDouble(&ok);
    return ok ? n : bad;
}

std::int32_t ToInt32(double n) {
    if (!std::isfinite(n)) return 0;
    const double m = std::fmod(std::trunc(n), 4294967296.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(m)));
}

// One function call, or a block: what names mean in it.
struct Activation {
    std::shared_ptr<Clip> original;           // the timeline the block belongs to
    std::shared_ptr<Clip> target;             // tellTarget's; null when it names no clip
    Value self;                               // "this"
    std::unique_ptr<ScriptVariables> locals;  // a function's
    std::vector<Value> registers = std::vector<Value>(4);
    std::shared_ptr<const std::vector<QByteArray>> constants;
    struct Scope {
        std::size_t end;
        std::weak_ptr<Clip> clip;
    };
    std::vector<Scope> with;
    struct Guard {
        std::size_t end;
        std::size_t skip;
    };
    std::vector<Guard> tries;
    Value result;
    bool targetSet = false;  // tellTarget in effect (target null: it named no clip)
};

class Machine {
  public:
    Machine(ScriptHost& host, ScriptWork& work) : host_(host), work_(work), version_(host.Version()) {}

    void RunBlock(QByteArrayView code, const std::shared_ptr<Clip>& clip) {
        Activation a;
        a.original = a.target = clip;
        a.self = Value::Of(clip);
        a.constants = std::make_shared<const std::vector<QByteArray>>();
        Run(code, a);
    }

    Value Read(const std::shared_ptr<Clip>& clip, const QByteArray& path) {
        Activation a;
        a.original = a.target = clip;
        a.self = Value::Of(clip);
        return GetVariable(a, path);
    }

    void Write(const std::shared_ptr<Clip>& clip, const QByteArray& path, const Value& value) {
        Activation a;
        a.original = a.target = clip;
        a.self = Value::Of(clip);
        SetVariable(a, path, value);
    }

    QByteArray ToString(const Value& v) {
        switch (v.kind) {
            case Kind::Undefined:
                return version_ >= 7 ? "undefined" : "";
            case Kind::Null:
                return "null";
            case Kind::Bool:
                return v.number != 0 ? "true" : "false";
            case Kind::Number:
                return NumberText(v.number);
            case Kind::String:
                return v.Text();
            case Kind::Clip: {
                const auto clip = v.clip.lock();
                return clip ? DotPath(clip) : QByteArray();
            }
            case Kind::Function:
                return "[type Function]";
        }
        return {};
    }

    QByteArray SlashPath(const std::shared_ptr<Clip>& clip) {
        QByteArray path;
        int steps = 0;
        for (auto c = clip; c && steps <= host_.Limits().maxNesting + 1; c = host_.Parent(*c), ++steps) {
            if (!host_.Parent(*c)) break;
            path = "/" + c->name + path;
        }
        return path.isEmpty() ? QByteArray("/") : path;
    }

  private:
    // --- values ---------------------------------------------------------

    Value Str(const QByteArray& bytes) { return Value::String(bytes, host_.Budget()); }

    double ToNumber(const Value& v) {
        switch (v.kind) {
            case Kind::Undefined:
            case Kind::Null:
                return version_ >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
            case Kind::Bool:
            case Kind::Number:
                return v.number;
            case Kind::String:
                return TextNumber(v.Text(), version_);
            default:
                return std::numeric_limits<double>::quiet_NaN();
        }
    }

    bool ToBool(const Value& v) {
        switch (v.kind) {
            case Kind::Undefined:
            case Kind::Null:
                return false;
            case Kind::Bool:
            case Kind::Number:
                return v.number != 0 && !std::isnan(v.number);
            case Kind::String: {
                if (version_ >= 7) return !v.Text().isEmpty();
                const double n = TextNumber(v.Text(), version_);
                return n != 0 && !std::isnan(n);
            }
            case Kind::Clip:
                return !v.clip.expired();
            case Kind::Function:
                return true;
        }
        return false;
    }

    // Movies before version 5 write a truth as 1 or 0.
    Value Truth(bool b) { return version_ >= 5 ? Value::Bool(b) : Value::Number(b ? 1 : 0); }

    bool LooseEquals(const Value& a, const Value& b) {
        const auto nothing = [](const Value& v) { return v.kind == Kind::Undefined || v.kind == Kind::Null; };
        if (nothing(a) || nothing(b)) return nothing(a) && nothing(b);
        if (a.kind == b.kind) return StrictEquals(a, b);
        if (a.kind == Kind::Clip || b.kind == Kind::Clip || a.kind == Kind::Function ||
            b.kind == Kind::Function)
            return false;
        return ToNumber(a) == ToNumber(b);
    }

    bool StrictEquals(const Value& a, const Value& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case Kind::Undefined:
            case Kind::Null:
                return true;
            case Kind::Bool:
            case Kind::Number:
                return a.number == b.number;
            case Kind::String:
                return a.Text() == b.Text();
            case Kind::Clip:
                return !a.clip.owner_before(b.clip) && !b.clip.owner_before(a.clip) && !a.clip.expired();
            case Kind::Function:
                return a.function == b.function;
        }
        return false;
    }

    // a < b: true, false, or undefined when a number is NaN.
    Value Less(const Value& a, const Value& b) {
        if (a.kind == Kind::String && b.kind == Kind::String) return Value::Bool(a.Text() < b.Text());
        const double x = ToNumber(a), y = ToNumber(b);
        if (std::isnan(x) || std::isnan(y)) return Value{};
        return Value::Bool(x < y);
    }

    QByteArray Key(const QByteArray& name) const { return version_ >= 7 ? name : name.toLower(); }

    // --- the stack ------------------------------------------------------

    void Push(Value v) {
        if (stack_.size() < static_cast<std::size_t>(host_.Limits().maxStackDepth))
            stack_.push_back(std::move(v));
    }

    Value Pop() {
        if (stack_.size() <= floor_) return Value{};
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }

    // A count of values to take: no more than the stack holds, so that a
    // count of thousands costs only what was pushed.
    int PopCount() {
        const double n = ToNumber(Pop());
        if (!(n > 0)) return 0;
        return static_cast<int>(std::min<double>(n, static_cast<double>(stack_.size() - floor_)));
    }

    // --- names ----------------------------------------------------------

    std::shared_ptr<Clip> Current(const Activation& a) { return a.target ? a.target : a.original; }

    ScriptVariables& VariablesOf(Clip& clip) {
        if (!clip.variables) clip.variables = std::make_unique<ScriptVariables>(host_.Budget());
        return *clip.variables;
    }

    // A member of a sprite instance: a property, a variable, or a sprite on it.
    Value Member(const std::shared_ptr<Clip>& clip, const QByteArray& name) {
        if (Is(name, "_parent")) {
            const auto parent = host_.Parent(*clip);
            return parent ? Value::Of(parent) : Value{};
        }
        if (Is(name, "_root") || Is(name, "_level0")) return Value::Of(host_.Root());
        if (clip->variables) {
            if (const Value* v = clip->variables->Find(Key(name))) return *v;
        }
        // Looking through a long display list costs as actions do.
        work_.actions -= static_cast<int>(std::min<std::size_t>(clip->displayList.size() / 32, 1 << 20));
        if (const auto child = host_.Child(*clip, name)) return Value::Of(child);
        const int property = PropertyNamed(name);
        if (property >= 0) return host_.Property(clip, property);
        return Value{};
    }

    void SetMember(const std::shared_ptr<Clip>& clip, const QByteArray& name, const Value& value) {
        const int property = PropertyNamed(name);
        if (property >= 0) {
            host_.SetProperty(clip, property, value);
            return;
        }
        VariablesOf(*clip).Set(Key(name), value);
    }

    // A sprite instance a path names from the clip: slash paths ("/a/b",
    // "../b", "b") and dot paths ("_root.a.b", "_parent.b", "this.b").
    std::shared_ptr<Clip> Resolve(Activation& a, const std::shared_ptr<Clip>& from, QByteArrayView path) {
        std::shared_ptr<Clip> at = from;
        if (path.isEmpty()) return at;
        QByteArray rest = path.toByteArray();
        if (rest.startsWith('/')) {
            at = host_.Root();
            rest = rest.mid(1);
        }
        const char separator = rest.contains('/') || path.startsWith('/') || rest == ".." ? '/' : '.';
        bool first = true;
        for (const QByteArray& part : rest.split(separator)) {
            if (!at) return nullptr;
            if (part.isEmpty() || part == ".") continue;
            if (part == ".." || Is(part, "_parent")) {
                at = host_.Parent(*at);
            } else if (Is(part, "_root") || part.toLower().startsWith("_level")) {
                at = host_.Root();
            } else if (Is(part, "this")) {
                if (first) {
                    const auto self = a.self.clip.lock();
                    if (self) at = self;
                }
            } else {
                Value v = Member(at, part);
                if (v.kind != Kind::Clip && first && separator == '.') v = Lookup(a, part);
                at = v.kind == Kind::Clip ? v.clip.lock() : nullptr;
            }
            first = false;
        }
        return at;
    }

    // A plain name through the scopes: the call's locals, the objects of
    // With, then the timeline.
    Value Lookup(Activation& a, const QByteArray& name) {
        if (Is(name, "this")) return a.self;
        if (a.locals) {
            if (const Value* v = a.locals->Find(Key(name))) return *v;
        }
        for (auto it = a.with.rbegin(); it != a.with.rend(); ++it) {
            if (const auto clip = it->clip.lock()) {
                const Value v = Member(clip, name);
                if (v.kind != Kind::Undefined) return v;
            }
        }
        const auto clip = Current(a);
        return clip ? Member(clip, name) : Value{};
    }

    Value GetVariable(Activation& a, const QByteArray& name) {
        const qsizetype colon = name.lastIndexOf(':');
        if (colon >= 0) {
            const auto clip = Resolve(a, Current(a), QByteArrayView(name).first(colon));
            return clip ? Member(clip, name.mid(colon + 1)) : Value{};
        }
        const qsizetype dot = name.lastIndexOf('.');
        if (dot > 0 && !name.contains('/')) {
            const auto clip = Resolve(a, Current(a), QByteArrayView(name).first(dot));
            return clip ? Member(clip, name.mid(dot + 1)) : Value{};
        }
        if (name.contains('/')) {
            const auto clip = Resolve(a, Current(a), name);
            return clip ? Value::Of(clip) : Value{};
        }
        return Lookup(a, name);
    }

    void SetVariable(Activation& a, const QByteArray& name, const Value& value) {
        qsizetype split = name.lastIndexOf(':');
        if (split < 0 && !name.contains('/')) split = name.lastIndexOf('.');
        if (split > 0 || (split == 0 && name[0] == ':')) {
            const auto clip = Resolve(a, Current(a), QByteArrayView(name).first(split));
            if (clip) SetMember(clip, name.mid(split + 1), value);
            return;
        }
        if (a.locals && a.locals->Find(Key(name))) {
            a.locals->Set(Key(name), value);
            return;
        }
        for (auto it = a.with.rbegin(); it != a.with.rend(); ++it) {
            const auto clip = it->clip.lock();
            if (clip && clip->variables && clip->variables->Find(Key(name))) {
                clip->variables->Set(Key(name), value);
                return;
            }
        }
        if (const auto clip = Current(a)) SetMember(clip, name, value);
    }

    QByteArray DotPath(const std::shared_ptr<Clip>& clip) {
        const QByteArray slash = SlashPath(clip);
        if (slash == "/") return "_level0";
        QByteArray dots = slash;
        dots.replace('/', '.');
        return "_level0" + dots;
    }

    // --- timelines ------------------------------------------------------

    // The clip a frame name ("clip:label", "/a/b:3", a number) is on, and
    // the frame it names there (-1: none).
    std::pair<std::shared_ptr<Clip>, int> FrameOf(Activation& a, const Value& where, int bias) {
        std::shared_ptr<Clip> clip = Current(a);
        if (a.targetSet && !a.target) return {nullptr, -1};
        int frame = -1;
        if (where.kind == Kind::String) {
            QByteArray named = where.Text();
            const qsizetype colon = named.lastIndexOf(':');
            if (colon >= 0) {
                clip = Resolve(a, clip, QByteArrayView(named).first(colon));
                named = named.mid(colon + 1);
            }
            if (!clip || !clip->timeline) return {nullptr, -1};
            frame = clip->timeline->FindLabel(named);
            bool numeric = false;
            const int n = named.toInt(&numeric);
            if (frame < 0 && numeric && n > 0) frame = n + bias - 1;
        } else if (where.kind != Kind::Undefined && where.kind != Kind::Null) {
            const double n = ToNumber(where);
            if (std::isfinite(n) && n >= 1 && n < 1e9) frame = static_cast<int>(std::floor(n)) + bias - 1;
        }
        return {clip, frame};
    }

    // The clip timeline actions of this block go to (null: none).
    std::shared_ptr<Clip> TimelineTarget(const Activation& a) {
        if (a.targetSet && !a.target) return nullptr;
        return Current(a);
    }

    void GotoAndStop(const std::shared_ptr<Clip>& clip, int frame) {
        if (!clip || !clip->timeline || frame < 0 || frame >= clip->timeline->FrameCount()) return;
        host_.Goto(clip, frame);
        host_.SetPlaying(clip, false);
    }

    void GotoAnd(const std::shared_ptr<Clip>& clip, int frame, bool play) {
        if (!clip || !clip->timeline || frame < 0 || frame >= clip->timeline->FrameCount()) return;
        host_.Goto(clip, frame);
        host_.SetPlaying(clip, play);
    }

    void CallFrame(Activation& a, const Value& where) {
        const auto [clip, frame] = FrameOf(a, where, 0);
        if (!clip || frame < 0 || !clip->timeline || frame >= clip->timeline->FrameCount()) return;
        if (depth_ >= host_.Limits().maxCallDepth) return;
        ++depth_;
        for (const QByteArrayView code : host_.FrameActions(*clip, frame)) {
            Activation b;
            b.original = b.target = clip;
            b.self = Value::Of(clip);
            b.constants = std::make_shared<const std::vector<QByteArray>>();
            Run(code, b);
            if (work_.actions <= 0 || thrown_) break;
        }
        --depth_;
    }

    // --- functions ------------------------------------------------------

    Value Call(const Value& callee, const Value& self, std::vector<Value> args) {
        if (callee.kind != Kind::Function || !callee.function) return Value{};
        if (depth_ >= host_.Limits().maxCallDepth) return Value{};
        const ScriptFunction& f = *callee.function;
        Activation a;
        a.original = f.scope.lock();
        if (const auto clip = self.clip.lock(); !a.original) a.original = clip;
        if (!a.original) a.original = host_.Root();
        a.target = a.original;
        a.self = self;
        a.constants = f.constants;
        a.locals = std::make_unique<ScriptVariables>(host_.Budget());
        if (f.second) {
            a.registers.assign(std::clamp(f.registerCount, 1, 256), Value{});
            std::size_t r = 1;
            const auto preload = [&](std::uint16_t bit, const Value& v) {
                if ((f.flags & bit) && r < a.registers.size()) a.registers[r++] = v;
            };
            const auto selfClip = self.clip.lock();
            preload(0x0001, self);      // this
            if (f.flags & 0x0004) ++r;  // arguments: no arrays here
            if (f.flags & 0x0010) ++r;  // super: no classes here
            preload(0x0040, Value::Of(host_.Root()));
            const auto parent = selfClip ? host_.Parent(*selfClip) : nullptr;
            preload(0x0080, parent ? Value::Of(parent) : Value{});
            if (f.flags & 0x0100) ++r;  // _global
        }
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            Value arg = i < args.size() ? args[i] : Value{};
            const std::uint8_t reg = i < f.paramRegisters.size() ? f.paramRegisters[i] : 0;
            if (f.second && reg != 0) {
                if (reg < a.registers.size()) a.registers[reg] = std::move(arg);
            } else {
                a.locals->Set(Key(f.params[i]), std::move(arg));
            }
        }
        ++depth_;
        const std::size_t floor = floor_;
        floor_ = stack_.size();
        Run(f.code, a);
        stack_.resize(floor_);
        floor_ = floor;
        --depth_;
        return a.result;
    }

    std::vector<Value> PopArgs() {
        const int count = PopCount();
        std::vector<Value> args;
        for (int i = 0; i < count; ++i) args.push_back(Pop());
        return args;
    }

    // The methods of a sprite instance; false when it has none of the name.
    bool ClipMethod(const std::shared_ptr<Clip>& clip, const QByteArray& name, const std::vector<Value>& args,
                    Value* result) {
        const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Value{}; };
        if (Is(name, "play") || Is(name, "stop")) {
            host_.SetPlaying(clip, Is(name, "play"));
        } else if (Is(name, "gotoAndPlay") || Is(name, "gotoAndStop")) {
            Activation a;
            a.original = a.target = clip;
            const auto [at, frame] = FrameOf(a, arg(0), 0);
            GotoAnd(at, frame, Is(name, "gotoAndPlay"));
        } else if (Is(name, "nextFrame") || Is(name, "prevFrame")) {
            GotoAndStop(clip, clip->frame + (Is(name, "nextFrame") ? 1 : -1));
        } else if (Is(name, "getBytesLoaded") || Is(name, "getBytesTotal")) {
            *result = Value::Number(host_.BytesTotal());
        } else {
            return false;
        }
        return true;
    }

    Value CallMethod(const Value& object, const QByteArray& name, std::vector<Value> args) {
        if (name.isEmpty()) return Call(object, Value{}, std::move(args));
        if (object.kind != Kind::Clip) return Value{};
        const auto clip = object.clip.lock();
        if (!clip) return Value{};
        if (clip->variables) {
            if (const Value* f = clip->variables->Find(Key(name)); f && f->kind == Kind::Function)
                return Call(*f, object, std::move(args));
        }
        Value result;
        ClipMethod(clip, name, args, &result);
        return result;
    }

    void DefineFunction(Activation& a, BitReader& r, bool second, std::size_t next, std::size_t* skip) {
        ScriptFunction f;
        f.second = second;
        const QByteArray name = r.String();
        const int count = r.U16();
        if (second) {
            f.registerCount = r.U8();
            f.flags = r.U16();
        }
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            if (second) f.paramRegisters.push_back(r.U8());
            f.params.push_back(r.String());
        }
        const std::size_t size = r.U16();
        if (r.Overrun()) return;
        *skip = size;
        const std::size_t end = std::min<std::size_t>(next + size, code_.size());
        f.code = code_.sliced(static_cast<qsizetype>(next), static_cast<qsizetype>(end - next));
        f.scope = Current(a);
        f.constants = a.constants;
        // Functions kept in variables hold their names: they count as bytes.
        std::int64_t bytes = 128;
        for (const QByteArray& p : f.params) bytes += p.size() + 32;
        Value v = Value::Make(Kind::Function);
        v.function = Counted(std::move(f), bytes, host_.Budget());
        if (!v.function) v = Value{};
        if (name.isEmpty())
            Push(std::move(v));
        else
            SetVariable(a, name, v);
    }

    // --- the machine ----------------------------------------------------

    void Run(QByteArrayView code, Activation& a) {
        const QByteArrayView outer = code_;
        code_ = code;
        std::size_t pc = 0;
        const auto size = static_cast<std::size_t>(code.size());
        while (work_.actions > 0 && !thrown_) {
            while (!a.with.empty() && pc >= a.with.back().end) a.with.pop_back();
            while (!a.tries.empty() && pc >= a.tries.back().end) {
                pc = a.tries.back().end + a.tries.back().skip;
                a.tries.pop_back();
            }
            if (pc >= size) break;
            --work_.actions;
            const auto op = static_cast<std::uint8_t>(code[pc]);
            std::size_t length = 0;
            std::size_t next = pc + 1;
            if (op >= 0x80) {
                if (pc + 3 > size) break;
                length = static_cast<unsigned char>(code[pc + 1]) |
                         (static_cast<unsigned char>(code[pc + 2]) << 8);
                next = pc + 3 + length;
                if (next > size) break;
            }
            BitReader r(code.sliced(static_cast<qsizetype>(next - length), static_cast<qsizetype>(length)));
            std::ptrdiff_t jump = 0;
            std::size_t skip = 0;
            if (!Step(op, r, a, next, &jump, &skip)) break;
            const auto to = static_cast<std::ptrdiff_t>(next) + jump + static_cast<std::ptrdiff_t>(skip);
            if (to < 0 || to > static_cast<std::ptrdiff_t>(size)) break;
            pc = static_cast<std::size_t>(to);
        }
        code_ = outer;
    }

    Value PopNumberValue() { return Value::Number(ToNumber(Pop())); }

    // False ends the block.
    bool Step(std::uint8_t op, BitReader& r, Activation& a, std::size_t next, std::ptrdiff_t* jump,
              std::size_t* skip) {
        switch (op) {
            case 0x00:  // End
                return false;
            case 0x04:    // NextFrame
            case 0x05: {  // PreviousFrame
                const auto clip = TimelineTarget(a);
                if (clip) GotoAndStop(clip, clip->frame + (op == 0x04 ? 1 : -1));
                return true;
            }
            case 0x06:  // Play
            case 0x07:  // Stop
                if (const auto clip = TimelineTarget(a)) host_.SetPlaying(clip, op == 0x06);
                return true;
            case 0x08:  // ToggleQuality
                return true;
            case 0x09:  // StopSounds
                host_.StopSounds();
                return true;
            case 0x0A:    // Add
            case 0x0B:    // Subtract
            case 0x0C:    // Multiply
            case 0x0D: {  // Divide
                const double b = ToNumber(Pop()), x = ToNumber(Pop());
                if (op == 0x0D && b == 0 && version_ < 5) {
                    Push(Str("#ERROR#"));
                    return true;
                }
                Push(Value::Number(op == 0x0A ? x + b : op == 0x0B ? x - b : op == 0x0C ? x * b : x / b));
                return true;
            }
            case 0x0E: {  // Equals
                const double b = ToNumber(Pop()), x = ToNumber(Pop());
                Push(Truth(x == b));
                return true;
            }
            case 0x0F: {  // Less
                const double b = ToNumber(Pop()), x = ToNumber(Pop());
                Push(Truth(x < b));
                return true;
            }
            case 0x10:    // And
            case 0x11: {  // Or
                const bool b = ToBool(Pop()), x = ToBool(Pop());
                Push(Truth(op == 0x10 ? (x && b) : (x || b)));
                return true;
            }
            case 0x12:  // Not
                Push(Truth(!ToBool(Pop())));
                return true;
            case 0x13: {  // StringEquals
                const QByteArray b = ToString(Pop()), x = ToString(Pop());
                Push(Truth(x == b));
                return true;
            }
            case 0x14:  // StringLength
                Push(Value::Number(ToString(Pop()).size()));
                return true;
            case 0x31:  // MBStringLength
                Push(Value::Number(QString::fromUtf8(ToString(Pop())).size()));
                return true;
            case 0x15:    // StringExtract
            case 0x35: {  // MBStringExtract
                const double count = ToNumber(Pop()), index = ToNumber(Pop());
                const QByteArray text = ToString(Pop());
                const qsizetype from = std::isfinite(index)
                                           ? static_cast<qsizetype>(std::max(0.0, std::min(index - 1, 1e9)))
                                           : 0;
                const qsizetype n =
                    std::isfinite(count) && count >= 0 ? static_cast<qsizetype>(std::min(count, 1e9)) : -1;
                if (op == 0x15)
                    Push(Str(text.mid(from, n)));
                else
                    Push(Str(QString::fromUtf8(text).mid(from, n).toUtf8()));
                return true;
            }
            case 0x17:  // Pop
                Pop();
                return true;
            case 0x18:  // ToInteger
                Push(Value::Number(std::trunc(ToNumber(Pop()))));
                return true;
            case 0x1C: {  // GetVariable
                const QByteArray name = ToString(Pop());
                Push(GetVariable(a, name));
                return true;
            }
            case 0x1D: {  // SetVariable
                Value v = Pop();
                SetVariable(a, ToString(Pop()), v);
                return true;
            }
            case 0x20: {  // SetTarget2
                const Value v = Pop();
                SetTarget(a, v.kind == Kind::Clip ? v.clip.lock() : Resolve(a, a.original, ToString(v)),
                          v.kind != Kind::Clip && ToString(v).isEmpty());
                return true;
            }
            case 0x21: {  // StringAdd
                const QByteArray b = ToString(Pop()), x = ToString(Pop());
                Push(Str(x + b));
                return true;
            }
            case 0x22: {  // GetProperty
                const int property = PropertyIndex(ToNumber(Pop()));
                const QByteArray path = ToString(Pop());
                const auto clip = Resolve(a, Current(a), path);
                Push(clip && property >= 0 && property < kPropCount ? host_.Property(clip, property)
                                                                    : Value{});
                return true;
            }
            case 0x23: {  // SetProperty
                const Value v = Pop();
                const int property = PropertyIndex(ToNumber(Pop()));
                const auto clip = Resolve(a, Current(a), ToString(Pop()));
                if (clip && property >= 0 && property < kPropCount) host_.SetProperty(clip, property, v);
                return true;
            }
            case 0x24: {  // CloneSprite
                const double depth = ToNumber(Pop());
                const QByteArray name = ToString(Pop());
                const auto source = Resolve(a, Current(a), ToString(Pop()));
                if (source && std::isfinite(depth))
                    host_.Duplicate(source, name, static_cast<int>(std::clamp(depth, -1e6, 1e6)));
                return true;
            }
            case 0x25: {  // RemoveSprite
                const Value v = Pop();
                const auto clip = v.kind == Kind::Clip ? v.clip.lock() : Resolve(a, Current(a), ToString(v));
                if (clip) host_.Remove(clip);
                return true;
            }
            case 0x26:  // Trace
                Pop();
                return true;
            case 0x27: {  // StartDrag: dragging is not done
                Pop();
                Pop();
                if (ToBool(Pop())) {
                    for (int i = 0; i < 4; ++i) Pop();
                }
                return true;
            }
            case 0x28:  // EndDrag
                return true;
            case 0x29: {  // StringLess
                const QByteArray b = ToString(Pop()), x = ToString(Pop());
                Push(Truth(x < b));
                return true;
            }
            case 0x68: {  // StringGreater
                const QByteArray b = ToString(Pop()), x = ToString(Pop());
                Push(Truth(x > b));
                return true;
            }
            case 0x2A:  // Throw: nothing catches it here
                thrown_ = true;
                return false;
            case 0x2B:  // CastOp
                Pop();
                Pop();
                Push(Value::Null());
                return true;
            case 0x2C: {  // ImplementsOp
                Pop();
                const int count = PopCount();
                for (int i = 0; i < count; ++i) Pop();
                return true;
            }
            case 0x30: {  // RandomNumber
                const double max = ToNumber(Pop());
                const double n = std::isfinite(max) && max >= 1
                                     ? std::floor(host_.Random() * std::floor(std::min(max, 2147483647.0)))
                                     : 0;
                Push(Value::Number(n));
                return true;
            }
            case 0x32:    // CharToAscii
            case 0x36: {  // MBCharToAscii
                const QByteArray text = ToString(Pop());
                if (op == 0x32) {
                    Push(Value::Number(text.isEmpty() ? 0 : static_cast<unsigned char>(text[0])));
                } else {
                    const QString s = QString::fromUtf8(text);
                    Push(Value::Number(s.isEmpty() ? 0 : s.toUcs4().value(0)));
                }
                return true;
            }
            case 0x33:    // AsciiToChar
            case 0x37: {  // MBAsciiToChar
                const auto code =
                    static_cast<char32_t>(ToInt32(ToNumber(Pop())) & (op == 0x33 ? 0xFF : 0x10FFFF));
                if (op == 0x33)
                    Push(Str(QByteArray(1, static_cast<char>(code))));
                else
                    Push(Str(QString::fromUcs4(&code, 1).toUtf8()));
                return true;
            }
            case 0x34:  // GetTime
                Push(Value::Number(std::floor(host_.Milliseconds())));
                return true;
            case 0x3A: {  // Delete
                const QByteArray name = ToString(Pop());
                const Value object = Pop();
                const auto clip = object.clip.lock();
                Push(Value::Bool(object.kind == Kind::Clip && clip && clip->variables &&
                                 clip->variables->Erase(Key(name))));
                return true;
            }
            case 0x3B: {  // Delete2
                const QByteArray name = ToString(Pop());
                bool gone = a.locals && a.locals->Erase(Key(name));
                if (!gone) {
                    const auto clip = Current(a);
                    gone = clip && clip->variables && clip->variables->Erase(Key(name));
                }
                Push(Value::Bool(gone));
                return true;
            }
            case 0x3C: {  // DefineLocal
                Value v = Pop();
                const QByteArray name = ToString(Pop());
                if (a.locals)
                    a.locals->Set(Key(name), std::move(v));
                else
                    SetVariable(a, name, v);
                return true;
            }
            case 0x41: {  // DefineLocal2
                const QByteArray name = ToString(Pop());
                if (a.locals) {
                    if (!a.locals->Find(Key(name))) a.locals->Set(Key(name), Value{});
                } else if (const auto clip = Current(a)) {
                    if (!VariablesOf(*clip).Find(Key(name))) VariablesOf(*clip).Set(Key(name), Value{});
                }
                return true;
            }
            case 0x3D: {  // CallFunction
                const QByteArray name = ToString(Pop());
                std::vector<Value> args = PopArgs();
                const Value callee = GetVariable(a, name);
                Push(Call(callee, Value::Of(Current(a)), std::move(args)));
                return true;
            }
            case 0x3E:  // Return
                a.result = Pop();
                return false;
            case 0x3F: {  // Modulo
                const double b = ToNumber(Pop()), x = ToNumber(Pop());
                Push(Value::Number(std::fmod(x, b)));
                return true;
            }
            case 0x40: {  // NewObject: no object library
                Pop();
                PopArgs();
                Push(Value{});
                return true;
            }
            case 0x42: {  // InitArray
                PopArgs();
                Push(Value{});
                return true;
            }
            case 0x43: {  // InitObject
                const int count = PopCount();
                for (int i = 0; i < count; ++i) {
                    Pop();
                    Pop();
                }
                Push(Value{});
                return true;
            }
            case 0x44: {  // TypeOf
                const Value v = Pop();
                static const char* const kTypes[] = {"undefined", "null",      "boolean", "number",
                                                     "string",    "movieclip", "function"};
                Push(Str(v.kind == Kind::Clip && v.clip.expired() ? "undefined"
                                                                  : kTypes[static_cast<int>(v.kind)]));
                return true;
            }
            case 0x45: {  // TargetPath
                const Value v = Pop();
                const auto clip = v.kind == Kind::Clip ? v.clip.lock() : nullptr;
                Push(clip ? Str(DotPath(clip)) : Value{});
                return true;
            }
            case 0x46:    // Enumerate
            case 0x55: {  // Enumerate2
                const Value v = Pop();
                std::shared_ptr<Clip> clip;
                if (op == 0x55) {
                    clip = v.kind == Kind::Clip ? v.clip.lock() : nullptr;
                } else {
                    const Value named = GetVariable(a, ToString(v));
                    clip = named.kind == Kind::Clip ? named.clip.lock() : nullptr;
                }
                Push(Value::Null());
                if (clip && clip->variables) {
                    for (const auto& [name, value] : clip->variables->All()) {
                        if (stack_.size() >= static_cast<std::size_t>(host_.Limits().maxStackDepth)) break;
                        Push(Str(name));
                    }
                }
                return true;
            }
            case 0x47: {  // Add2
                const Value b = Pop(), x = Pop();
                if (x.kind == Kind::String || b.kind == Kind::String)
                    Push(Str(ToString(x) + ToString(b)));
                else
                    Push(Value::Number(ToNumber(x) + ToNumber(b)));
                return true;
            }
            case 0x48: {  // Less2
                const Value b = Pop(), x = Pop();
                Push(Less(x, b));
                return true;
            }
            case 0x67: {  // Greater
                const Value b = Pop(), x = Pop();
                Push(Less(b, x));
                return true;
            }
            case 0x49: {  // Equals2
                const Value b = Pop(), x = Pop();
                Push(Value::Bool(LooseEquals(x, b)));
                return true;
            }
            case 0x66: {  // StrictEquals
                const Value b = Pop(), x = Pop();
                Push(Value::Bool(StrictEquals(x, b)));
                return true;
            }
            case 0x4A:  // ToNumber
                Push(PopNumberValue());
                return true;
            case 0x4B:  // ToString
                Push(Str(ToString(Pop())));
                return true;
            case 0x4C: {  // PushDuplicate
                const Value v = Pop();
                Push(v);
                Push(v);
                return true;
            }
            case 0x4D: {  // StackSwap
                Value x = Pop(), b = Pop();
                Push(std::move(x));
                Push(std::move(b));
                return true;
            }
            case 0x4E: {  // GetMember
                const QByteArray name = ToString(Pop());
                const Value object = Pop();
                const auto clip = object.kind == Kind::Clip ? object.clip.lock() : nullptr;
                if (clip)
                    Push(Member(clip, name));
                else if (object.kind == Kind::String && Is(name, "length"))
                    Push(Value::Number(QString::fromUtf8(object.Text()).size()));
                else
                    Push(Value{});
                return true;
            }
            case 0x4F: {  // SetMember
                const Value v = Pop();
                const QByteArray name = ToString(Pop());
                const Value object = Pop();
                if (const auto clip = object.kind == Kind::Clip ? object.clip.lock() : nullptr)
                    SetMember(clip, name, v);
                return true;
            }
            case 0x50:  // Increment
            case 0x51:  // Decrement
                Push(Value::Number(ToNumber(Pop()) + (op == 0x50 ? 1 : -1)));
                return true;
            case 0x52: {  // CallMethod
                const QByteArray name = ToString(Pop());
                const Value object = Pop();
                std::vector<Value> args = PopArgs();
                Push(CallMethod(object, name, std::move(args)));
                return true;
            }
            case 0x53: {  // NewMethod
                Pop();
                Pop();
                PopArgs();
                Push(Value{});
                return true;
            }
            case 0x54:  // InstanceOf
                Pop();
                Pop();
                Push(Value::Bool(false));
                return true;
            case 0x69:  // Extends
                Pop();
                Pop();
                return true;
            case 0x60:
            case 0x61:
            case 0x62:
            case 0x63:
            case 0x64:
            case 0x65: {  // BitAnd, BitOr, BitXor, BitLShift, BitRShift, BitURShift
                const std::int32_t b = ToInt32(ToNumber(Pop())), x = ToInt32(ToNumber(Pop()));
                const int shift = b & 31;
                double n = 0;
                switch (op) {
                    case 0x60:
                        n = x & b;
                        break;
                    case 0x61:
                        n = x | b;
                        break;
                    case 0x62:
                        n = x ^ b;
                        break;
                    case 0x63:
                        n = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << shift);
                        break;
                    case 0x64:
                        n = x >> shift;
                        break;
                    default:
                        n = static_cast<std::uint32_t>(x) >> shift;
                        break;
                }
                Push(Value::Number(n));
                return true;
            }
            case 0x81:  // GotoFrame
                GotoAndStop(TimelineTarget(a), r.U16());
                return true;
            case 0x83:  // GetURL: nothing is opened
                return true;
            case 0x87: {  // StoreRegister
                const std::uint8_t reg = r.U8();
                if (r.Overrun()) return true;
                Value v = Pop();
                if (reg < a.registers.size()) a.registers[reg] = v;
                Push(std::move(v));
                return true;
            }
            case 0x88: {  // ConstantPool
                std::vector<QByteArray> pool;
                const int count = r.U16();
                std::int64_t bytes = 0;
                for (int i = 0; i < count && !r.Overrun(); ++i) {
                    pool.push_back(r.String());
                    bytes += pool.back().size() + 32;
                }
                // Functions keep the pool they were defined with: it counts.
                a.constants = Counted(std::move(pool), bytes, host_.Budget());
                if (!a.constants) a.constants = std::make_shared<const std::vector<QByteArray>>();
                return true;
            }
            case 0x8A:  // WaitForFrame: every frame is loaded
                return true;
            case 0x8D:  // WaitForFrame2
                Pop();
                return true;
            case 0x8B: {  // SetTarget
                const QByteArray path = r.String();
                SetTarget(a, Resolve(a, a.original, path), path.isEmpty());
                return true;
            }
            case 0x8C:  // GotoLabel
                if (const auto clip = TimelineTarget(a); clip && clip->timeline)
                    GotoAndStop(clip, clip->timeline->FindLabel(r.String()));
                return true;
            case 0x8E:  // DefineFunction2
            case 0x9B:  // DefineFunction
                DefineFunction(a, r, op == 0x8E, next, skip);
                return true;
            case 0x8F: {  // Try: the try block runs; nothing is caught
                const std::uint8_t flags = r.U8();
                const std::size_t trySize = r.U16(), catchSize = r.U16(), finallySize = r.U16();
                (void)finallySize;
                if (r.Overrun()) return false;
                a.tries.push_back({next + trySize, (flags & 0x01) ? catchSize : 0});
                return true;
            }
            case 0x94: {  // With
                const std::size_t size = r.U16();
                const Value v = Pop();
                if (r.Overrun()) return false;
                a.with.push_back({next + size, v.kind == Kind::Clip ? v.clip : std::weak_ptr<Clip>()});
                if (a.with.size() > 16) a.with.erase(a.with.begin());
                return true;
            }
            case 0x96:  // Push
                PushRecord(r, a);
                return true;
            case 0x99:  // Jump
                *jump = r.S16();
                return true;
            case 0x9A:  // GetURL2: nothing is loaded or opened
                Pop();
                Pop();
                return true;
            case 0x9D: {  // If
                const std::int16_t offset = r.S16();
                if (ToBool(Pop())) *jump = offset;
                return true;
            }
            case 0x9E:  // CallFrame
                CallFrame(a, Pop());
                return true;
            case 0x9F: {  // GotoFrame2
                const std::uint8_t flags = r.U8();
                const int bias = (flags & 0x02) ? r.U16() : 0;
                const Value where = Pop();
                if (!a.targetSet || a.target) {
                    const auto [clip, frame] = FrameOf(a, where, bias);
                    GotoAnd(clip, frame, flags & 0x01);
                }
                return true;
            }
            default:
                return true;  // an action this engine does not know: skipped
        }
    }

    void SetTarget(Activation& a, std::shared_ptr<Clip> clip, bool back) {
        if (back) {
            a.target = a.original;
            a.targetSet = false;
        } else {
            a.target = std::move(clip);
            a.targetSet = true;
        }
    }

    void PushRecord(BitReader& r, Activation& a) {
        while (!r.AtEnd() && !r.Overrun()) {
            Value v;
            const std::uint8_t type = r.U8();
            switch (type) {
                case 0:
                    v = Str(r.String());
                    break;
                case 1: {
                    const std::uint32_t bits = r.U32();
                    float f = 0;
                    std::memcpy(&f, &bits, sizeof f);
                    v = Value::Number(f);
                    break;
                }
                case 2:
                    v = Value::Null();
                    break;
                case 3:
                    break;
                case 4: {
                    const std::uint8_t reg = r.U8();
                    if (reg < a.registers.size()) v = a.registers[reg];
                    break;
                }
                case 5:
                    v = Value::Bool(r.U8() != 0);
                    break;
                case 6: {
                    // The two halves of the double come high word first.
                    const std::uint64_t hi = r.U32();
                    const std::uint64_t lo = r.U32();
                    const std::uint64_t bits = (hi << 32) | lo;
                    double d = 0;
                    std::memcpy(&d, &bits, sizeof d);
                    v = Value::Number(d);
                    break;
                }
                case 7:
                    v = Value::Number(static_cast<std::int32_t>(r.U32()));
                    break;
                case 8:
                case 9: {
                    const std::size_t k = type == 8 ? r.U8() : r.U16();
                    if (a.constants && k < a.constants->size()) v = Str((*a.constants)[k]);
                    break;
                }
                default:
                    return;
            }
            if (r.Overrun()) return;
            Push(std::move(v));
        }
    }

    ScriptHost& host_;
    ScriptWork& work_;
    const int version_;
    std::vector<Value> stack_;
    std::size_t floor_ = 0;  // a call's stack starts here
    int depth_ = 0;
    bool thrown_ = false;
    QByteArrayView code_;
};

}  // namespace

void RunActions(QByteArrayView code, ScriptHost& host, const std::shared_ptr<Clip>& clip, ScriptWork& work) {
    if (!clip) return;
    Machine(host, work).RunBlock(code, clip);
}

ScriptValue ReadVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path) {
    ScriptWork work{1};
    return Machine(host, work).Read(clip, path);
}

void WriteVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path,
                   const ScriptValue& value) {
    ScriptWork work{1};
    Machine(host, work).Write(clip, path, value);
}

QByteArray ScriptString(const ScriptValue& value, int version) {
    switch (value.kind) {
        case Kind::Undefined:
            return version >= 7 ? "undefined" : "";
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return value.number != 0 ? "true" : "false";
        case Kind::Number:
            return NumberText(value.number);
        case Kind::String:
            return value.Text();
        default:
            return {};
    }
}

QByteArray TargetPath(ScriptHost& host, const std::shared_ptr<Clip>& clip) {
    ScriptWork work{1};
    return Machine(host, work).SlashPath(clip);
}

}  // namespace tolvanix::platform::swf
