/*
 * Runs SWF action bytecode from frames and functions on a small stack machine, reaching timelines
 * only through the ScriptHost. RunActions, ReadVariable and WriteVariable each make a Machine over
 * a host and a ScriptWork; Run walks the action records, dispatches each op through a 256-entry
 * table of handlers, and a handler pops operands, pushes results and may set a branch or a skip.
 * Names resolve through the Activation of the current block or call: locals, With scopes, then
 * tellTarget's clip or the block's own timeline, with slash and dot paths leading to other clips.
 * Every action, and every long display-list search, takes from work.actions; the stack and call
 * depth have host limits. Object, class and network actions only take their operands off the
 * stack.
 */
#include "platform/flash/swf_actions.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/flash/swf_bits.h"

namespace tolvanix::platform::swf {

namespace {

using Kind = ScriptValue::Kind;
using Value = ScriptValue;

// The position of each name is its property number, the one GetProperty and SetProperty take and
// host_.Property reads: 0 is _x, 2 is _xscale, 12 is _framesloaded.
constexpr const char* kPropertyNames[kPropCount] = {
    "_x",          "_y",     "_xscale",      "_yscale",    "_currentframe", "_totalframes",  "_alpha",
    "_visible",    "_width", "_height",      "_rotation",  "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",   "_highquality", "_focusrect", "_soundbuftime", "_quality",      "_xmouse",
    "_ymouse"};

// The property a member name stands for (ASCII case ignored), or -1.
int PropertyNamed(const QByteArray& name) {
    // Every property name starts with an underscore, so other names skip the loop.
    if (!name.startsWith('_')) return -1;
    for (int i = 0; i < kPropCount; ++i) {
        if (name.compare(kPropertyNames[i], Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A property index as scripts give it, -1 when it names none.
int PropertyIndex(double n) {
    // The number is truncated: 2.7 gives 2 (_xscale); NaN, negatives and kPropCount or more give
    // -1.
    return std::isfinite(n) && n >= 0 && n < static_cast<double>(kPropCount) ? static_cast<int>(n) : -1;
}

bool Is(const QByteArray& name, const char* word) {
    return name.compare(word, Qt::CaseInsensitive) == 0;
}

bool StrictEquals(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Undefined:
        case Kind::Null:
            return true;
        case Kind::Bool:
        case Kind::Number:
            // A Bool keeps its value in number too, so two truths compare like two numbers.
            return a.number == b.number;
        case Kind::String:
            return a.Text() == b.Text();
        case Kind::Clip:
            // Two clip values are the same when their weak pointers share one owner, checked with
            // owner_before in both directions, and that clip still lives; two references to a clip
            // that has gone compare unequal.
            return !a.clip.owner_before(b.clip) && !b.clip.owner_before(a.clip) && !a.clip.expired();
        case Kind::Function:
            return a.function == b.function;
    }
    return false;
}

bool LooseEquals(const Value& a, const Value& b, int version) {
    const auto nothing = [](const Value& v) { return v.kind == Kind::Undefined || v.kind == Kind::Null; };
    // Undefined and null equal each other and nothing else; a clip or function never equals a
    // value of another kind; any other pair of kinds meets as ScriptNumber values.
    if (nothing(a) || nothing(b)) return nothing(a) && nothing(b);
    if (a.kind == b.kind) return StrictEquals(a, b);
    if (a.kind == Kind::Clip || b.kind == Kind::Clip || a.kind == Kind::Function || b.kind == Kind::Function)
        return false;
    return ScriptNumber(a, version) == ScriptNumber(b, version);
}

// a < b: true, false, or undefined when a number is NaN.
Value Less(const Value& a, const Value& b, int version) {
    // Two strings compare byte by byte, so "10" < "9" is true; any other pair compares as numbers.
    if (a.kind == Kind::String && b.kind == Kind::String) return Value::Bool(a.Text() < b.Text());
    const double x = ScriptNumber(a, version), y = ScriptNumber(b, version);
    if (std::isnan(x) || std::isnan(y)) return Value{};
    return Value::Bool(x < y);
}

// One function call, or a block: what names mean in it.
struct Activation {
    std::shared_ptr<Clip> original;           // the timeline the block belongs to
    std::shared_ptr<Clip> target;             // tellTarget's; null when it names no clip
    Value self;                               // "this"
    std::unique_ptr<ScriptVariables> locals;  // a function's
    // Four registers for a block or a DefineFunction call; Preload resizes them for
    // DefineFunction2.
    std::vector<Value> registers = std::vector<Value>(4);
    // The pool that push types 8 and 9 index; shared so that a function keeps the pool it was
    // defined with after ConstantPool gives the block a new one.
    std::shared_ptr<const std::vector<QByteArray>> constants;
    struct Scope {
        // The With scope lasts until pc reaches end, a byte offset in the block's code.
        std::size_t end;
        std::weak_ptr<Clip> clip;
    };
    std::vector<Scope> with;
    struct Guard {
        // When pc reaches end the try block is done and Run jumps over skip bytes, the catch
        // block.
        std::size_t end;
        std::size_t skip;
    };
    std::vector<Guard> tries;
    Value result;
    bool targetSet = false;  // tellTarget in effect (target null: it named no clip)
};

// One action as the machine runs it.
struct Action {
    std::uint8_t op = 0;
    // A reader over just this record's operand bytes; empty for ops below 0x80.
    BitReader& operands;  // the bytes of its record after the length
    Activation& a;
    std::size_t next = 0;     // where the action after it starts
    std::ptrdiff_t jump = 0;  // a branch taken, counted from next
    std::size_t skip = 0;     // bytes after next that belong to it (a function's body)
};

// One Machine serves one outside call; its stack, floor_, depth_ and thrown_ are shared by every
// block and function it runs, so nested Run calls work on one stack.
class Machine {
  public:
    Machine(ScriptHost& host, ScriptWork& work) : host_(host), work_(work), version_(host.Version()) {}

    void RunBlock(QByteArrayView code, const std::shared_ptr<Clip>& clip) {
        Activation a = BlockOn(clip);
        // A block starts with an empty pool; its ConstantPool action replaces it.
        a.constants = std::make_shared<const std::vector<QByteArray>>();
        Run(code, a);
    }

    Value Read(const std::shared_ptr<Clip>& clip, const QByteArray& path) {
        // Read and Write resolve the path as the GetVariable and SetVariable actions do, from the
        // clip's own timeline with no locals.
        Activation a = BlockOn(clip);
        return GetVariable(a, path);
    }

    void Write(const std::shared_ptr<Clip>& clip, const QByteArray& path, const Value& value) {
        Activation a = BlockOn(clip);
        SetVariable(a, path, value);
    }

  private:
    // An action's step; false ends the block.
    using Handler = bool (Machine::*)(Action&);
    using Binary = Value (Machine::*)(const Value& a, const Value& b);  // a pushed first
    using Unary = Value (Machine::*)(const Value& v);
    static const std::array<Handler, 256>& Handlers();

    static Activation BlockOn(const std::shared_ptr<Clip>& clip) {
        Activation a;
        // A block on a clip: its timeline is both original and target and "this" is the clip; with
        // no locals, DefineLocal writes timeline variables.
        a.original = a.target = clip;
        a.self = Value::Of(clip);
        return a;
    }

    // --- values ---------------------------------------------------------

    Value Str(const QByteArray& bytes) { return Value::String(bytes, host_.Budget()); }
    QByteArray ToString(const Value& v) { return ScriptString(host_, v); }
    double ToNumber(const Value& v) const { return ScriptNumber(v, version_); }
    bool ToBool(const Value& v) const { return ScriptBool(v, version_); }
    // Movies before version 5 write a truth as 1 or 0.
    Value Truth(bool b) const { return version_ >= 5 ? Value::Bool(b) : Value::Number(b ? 1 : 0); }
    // Before version 7 names ignore case by being stored lowered; from 7 on "Score" and "score"
    // are two variables.
    QByteArray Key(const QByteArray& name) const { return version_ >= 7 ? name : name.toLower(); }

    // --- the stack ------------------------------------------------------

    void Push(Value v) {
        // At maxStackDepth a push is dropped, so a loop that only pushes cannot grow the stack
        // further.
        if (stack_.size() < static_cast<std::size_t>(host_.Limits().maxStackDepth))
            stack_.push_back(std::move(v));
    }

    Value Pop() {
        // Below floor_ lies the caller's stack: a function that pops more than it pushed gets
        // undefined instead of its caller's values.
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
        // A count of 1e6 with three values above the floor gives 3, 2.5 gives 2, and NaN, 0 or a
        // negative count gives 0.
        return static_cast<int>(std::min<double>(n, static_cast<double>(stack_.size() - floor_)));
    }

    std::vector<Value> PopArgs() {
        const int count = PopCount();
        std::vector<Value> args;
        // The first argument is the one on top of the stack, the last one pushed.
        for (int i = 0; i < count; ++i) args.push_back(Pop());
        return args;
    }

    static std::shared_ptr<Clip> ClipOf(const Value& v) {
        // Null for values that are not clips and for clips that have gone.
        return v.kind == Kind::Clip ? v.clip.lock() : nullptr;
    }

    // --- names ----------------------------------------------------------

    static std::shared_ptr<Clip> Current(const Activation& a) { return a.target ? a.target : a.original; }

    // A member of a sprite instance: a property, a variable, or a sprite on it.
    Value Member(const std::shared_ptr<Clip>& clip, const QByteArray& name) {
        // The order sets what hides what: _parent, _root and _level0 first, then variables, then a
        // child sprite of that name, then a property, so a variable named like a child hides the
        // child.
        if (Is(name, "_parent")) {
            const auto parent = host_.Parent(*clip);
            return parent ? Value::Of(parent) : Value{};
        }
        if (Is(name, "_root") || Is(name, "_level0")) return Value::Of(host_.Root());
        if (const ScriptVariables* variables = host_.Variables(*clip)) {
            if (const Value* v = variables->Find(Key(name))) return *v;
        }
        // Looking through a long display list costs as actions do.
        work_.actions -= static_cast<int>(std::min<std::size_t>(host_.ObjectCount(*clip) / 32, 1 << 20));
        if (const auto child = host_.Child(*clip, name)) return Value::Of(child);
        const int property = PropertyNamed(name);
        if (property >= 0) return host_.Property(clip, property);
        return Value{};
    }

    void SetMember(const std::shared_ptr<Clip>& clip, const QByteArray& name, const Value& value) {
        // A property name always sets the property: "_x" moves the clip and never becomes a
        // variable.
        const int property = PropertyNamed(name);
        if (property >= 0) {
            host_.SetProperty(clip, property, value);
            return;
        }
        // Other names go into the clip's variables through VariablesOf, which gives a reference
        // where Variables may give null.
        host_.VariablesOf(*clip).Set(Key(name), value);
    }

    // A sprite instance a path names from the clip: slash paths ("/a/b",
    // "../b", "b") and dot paths ("_root.a.b", "_parent.b", "this.b").
    std::shared_ptr<Clip> Resolve(Activation& a, const std::shared_ptr<Clip>& from, QByteArrayView path) {
        // "/a/b" starts at the root and looks up a, then b; "_root.a.b" splits at dots into _root,
        // a and b; "../b" goes to the parent and then to its b.
        std::shared_ptr<Clip> at = from;
        if (path.isEmpty()) return at;
        QByteArray rest = path.toByteArray();
        if (rest.startsWith('/')) {
            at = host_.Root();
            rest = rest.mid(1);
        }
        // A path with a slash anywhere, one that began with a slash, or one that is just ".."
        // splits at slashes; all others split at dots. Split at dots, ".." would give three empty
        // parts and stay put, and "/a" has lost its slash from rest, hence the test on path.
        const char separator = rest.contains('/') || path.startsWith('/') || rest == ".." ? '/' : '.';
        bool first = true;
        for (const QByteArray& part : rest.split(separator)) {
            // A step that finds no clip ends the walk with null, even with parts left.
            if (!at) return nullptr;
            // Empty parts, as in "a//b" or a trailing slash, and "." leave the walk where it is.
            if (part.isEmpty() || part == ".") continue;
            if (part == ".." || Is(part, "_parent")) {
                at = host_.Parent(*at);
            } else if (Is(part, "_root") || part.toLower().startsWith("_level")) {
                at = host_.Root();
            } else if (Is(part, "this")) {
                // "this" counts only as the first part; later it is passed over, and if the clip
                // of "this" has gone the walk stays where it began.
                if (first) {
                    const auto self = a.self.clip.lock();
                    if (self) at = self;
                }
            } else {
                Value v = Member(at, part);
                // Only the first part of a dot path falls back to the scope chain, so a local or a
                // With scope holding a clip can start a path such as "mc.child".
                if (v.kind != Kind::Clip && first && separator == '.') v = Lookup(a, part);
                at = ClipOf(v);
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
        // The innermost With first; a scope whose clip has gone, or that was opened on a value
        // that is not a clip, is passed over.
        for (auto it = a.with.rbegin(); it != a.with.rend(); ++it) {
            if (const auto clip = it->clip.lock()) {
                const Value v = Member(clip, name);
                // A With clip answers only with a defined member; undefined falls through to the
                // outer scopes.
                if (v.kind != Kind::Undefined) return v;
            }
        }
        const auto clip = Current(a);
        return clip ? Member(clip, name) : Value{};
    }

    Value GetVariable(Activation& a, const QByteArray& name) {
        // "/a/b:score" reads score on /a/b; "a.b.score" (no slash) reads score on a.b; "/a/b"
        // without a colon gives the clip itself; anything else is a plain name. A dot at position
        // 0 does not split.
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
        // The split is the last colon or, in names with no slash, the last dot. ":score" splits at
        // 0 and resolves the empty path, which is the current clip; ".score" does not split.
        if (split > 0 || (split == 0 && name[0] == ':')) {
            const auto clip = Resolve(a, Current(a), QByteArrayView(name).first(split));
            if (clip) SetMember(clip, name.mid(split + 1), value);
            return;
        }
        // Assignment only changes a local the call already has and never makes one; DefineLocal
        // and DeclareLocal make them.
        if (a.locals && a.locals->Find(Key(name))) {
            a.locals->Set(Key(name), value);
            return;
        }
        // A With clip takes the value only when it already has that variable; properties and new
        // names fall through to the timeline.
        for (auto it = a.with.rbegin(); it != a.with.rend(); ++it) {
            const auto clip = it->clip.lock();
            ScriptVariables* variables = clip ? host_.Variables(*clip) : nullptr;
            if (variables && variables->Find(Key(name))) {
                variables->Set(Key(name), value);
                return;
            }
        }
        // Everything else lands on the current timeline, properties included.
        if (const auto clip = Current(a)) SetMember(clip, name, value);
    }

    // Erases the clip's variable of that name; false when it has none.
    bool EraseVariable(const std::shared_ptr<Clip>& clip, const QByteArray& name) {
        ScriptVariables* variables = clip ? host_.Variables(*clip) : nullptr;
        return variables && variables->Erase(Key(name));
    }

    // --- timelines ------------------------------------------------------

    // The clip a frame name ("clip:label", "/a/b:3", a number) is on, and
    // the frame it names there (-1: none).
    std::pair<std::shared_ptr<Clip>, int> FrameOf(Activation& a, const Value& where, int bias) {
        // A string is tried first as a label and only then as a number counted from 1: "/a/b:3" on
        // /a/b with bias 0 is frame 2 unless a label "3" exists. A number 3.7 gives frame 2;
        // numbers below 1, not finite or from 1e9 up give -1. Bias is added to numbers only, not
        // to labels.
        std::shared_ptr<Clip> clip = Current(a);
        // tellTarget that named no clip: frame actions go nowhere.
        if (a.targetSet && !a.target) return {nullptr, -1};
        int frame = -1;
        if (where.kind == Kind::String) {
            QByteArray named = where.Text();
            const qsizetype colon = named.lastIndexOf(':');
            if (colon >= 0) {
                clip = Resolve(a, clip, QByteArrayView(named).first(colon));
                named = named.mid(colon + 1);
            }
            // A clip with no frames has no label or number to find.
            if (!clip || host_.FrameCount(*clip) == 0) return {nullptr, -1};
            frame = host_.FindLabel(*clip, named);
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
    static std::shared_ptr<Clip> TimelineTarget(const Activation& a) {
        if (a.targetSet && !a.target) return nullptr;
        return Current(a);
    }

    bool HasFrame(const std::shared_ptr<Clip>& clip, int frame) {
        return clip && frame >= 0 && frame < host_.FrameCount(*clip);
    }

    void GotoAnd(const std::shared_ptr<Clip>& clip, int frame, bool play) {
        // A frame off the clip's timeline is ignored, play flag included.
        if (!HasFrame(clip, frame)) return;
        host_.Goto(clip, frame);
        host_.SetPlaying(clip, play);
    }

    void GotoAndStop(const std::shared_ptr<Clip>& clip, int frame) { GotoAnd(clip, frame, false); }

    // Runs another frame's actions now, each block as a block on that clip with its own empty pool
    // and no locals, without moving the timeline. It counts toward depth_, so frames that call
    // each other stop at maxCallDepth.
    void CallFrame(Activation& a, const Value& where) {
        const auto [clip, frame] = FrameOf(a, where, 0);
        if (!HasFrame(clip, frame) || depth_ >= host_.Limits().maxCallDepth) return;
        ++depth_;
        for (const QByteArrayView code : host_.FrameActions(*clip, frame)) {
            Activation b = BlockOn(clip);
            b.constants = std::make_shared<const std::vector<QByteArray>>();
            Run(code, b);
            // A block that used up the work or threw ends the rest of the frame.
            if (work_.actions <= 0 || thrown_) break;
        }
        --depth_;
    }

    static void SetTarget(Activation& a, std::shared_ptr<Clip> clip, bool back) {
        // An empty path ends tellTarget; otherwise target is the clip found, and a null target
        // with targetSet marks that timeline actions go nowhere.
        if (back) {
            a.target = a.original;
            a.targetSet = false;
        } else {
            a.target = std::move(clip);
            a.targetSet = true;
        }
    }

    // --- functions ------------------------------------------------------

    Value Call(const Value& callee, const Value& self, std::vector<Value> args) {
        // Only a function value runs; anything else, or a call past maxCallDepth, gives undefined.
        if (callee.kind != Kind::Function || !callee.function) return Value{};
        if (depth_ >= host_.Limits().maxCallDepth) return Value{};
        const ScriptFunction& f = *callee.function;
        Activation a;
        // The function's timeline is the clip it was defined on; if that clip has gone, the clip
        // of "this"; and otherwise the root.
        a.original = f.scope.lock();
        if (const auto clip = self.clip.lock(); !a.original) a.original = clip;
        if (!a.original) a.original = host_.Root();
        a.target = a.original;
        a.self = self;
        a.constants = f.constants;
        a.locals = std::make_unique<ScriptVariables>(host_.Budget());
        // Parameters go in after the preloads, so a parameter given the register of a preload
        // replaces it.
        if (f.second) Preload(f, self, a);
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            // Missing arguments are undefined and extra ones are dropped.
            Value arg = i < args.size() ? args[i] : Value{};
            const std::uint8_t reg = i < f.paramRegisters.size() ? f.paramRegisters[i] : 0;
            // DefineFunction2 parameters with register 0 and all DefineFunction parameters become
            // locals; a register past registerCount drops its argument.
            if (f.second && reg != 0) {
                if (reg < a.registers.size()) a.registers[reg] = std::move(arg);
            } else {
                a.locals->Set(Key(f.params[i]), std::move(arg));
            }
        }
        ++depth_;
        const std::size_t floor = floor_;
        // The callee sees only what it pushes; on return the stack is cut back to where it
        // started, so values left behind do not reach the caller and the result travels only in
        // a.result.
        floor_ = stack_.size();
        Run(f.code, a);
        stack_.resize(floor_);
        floor_ = floor;
        --depth_;
        return a.result;
    }

    // DefineFunction2's registers, with what its flags preload.
    void Preload(const ScriptFunction& f, const Value& self, Activation& a) {
        // A count of 0 still gives register 0, and registers are named by one byte, so at most
        // 256. Preloads fill from register 1 in flag order (this, arguments, super, _root,
        // _parent, _global): flags 0x0001 | 0x0040 put this in 1 and _root in 2.
        a.registers.assign(std::clamp(f.registerCount, 1, 256), Value{});
        std::size_t r = 1;
        const auto preload = [&](std::uint16_t bit, const Value& v) {
            if ((f.flags & bit) && r < a.registers.size()) a.registers[r++] = v;
        };
        const auto selfClip = self.clip.lock();
        preload(0x0001, self);      // this
        // These flags take their register but leave it undefined.
        if (f.flags & 0x0004) ++r;  // arguments: no arrays here
        if (f.flags & 0x0010) ++r;  // super: no classes here
        preload(0x0040, Value::Of(host_.Root()));
        const auto parent = selfClip ? host_.Parent(*selfClip) : nullptr;
        preload(0x0080, parent ? Value::Of(parent) : Value{});
        if (f.flags & 0x0100) ++r;  // _global
    }

    // The methods of a sprite instance; false when it has none of the name.
    bool ClipMethod(const std::shared_ptr<Clip>& clip, const QByteArray& name, const std::vector<Value>& args,
                    Value* result) {
        const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Value{}; };
        if (Is(name, "play") || Is(name, "stop")) {
            // A method called by name moves the clip it was called on, not the caller's target.
            host_.SetPlaying(clip, Is(name, "play"));
        } else if (Is(name, "gotoAndPlay") || Is(name, "gotoAndStop")) {
            // A bare activation on this clip, so a frame name's path resolves from the clip the
            // method was called on.
            Activation a;
            a.original = a.target = clip;
            const auto [at, frame] = FrameOf(a, arg(0), 0);
            GotoAnd(at, frame, Is(name, "gotoAndPlay"));
        } else if (Is(name, "nextFrame") || Is(name, "prevFrame")) {
            // The timeline stops on the new frame; prevFrame on frame 0 asks for -1, which GotoAnd
            // ignores.
            GotoAndStop(clip, host_.CurrentFrame(*clip) + (Is(name, "nextFrame") ? 1 : -1));
        } else if (Is(name, "getBytesLoaded") || Is(name, "getBytesTotal")) {
            *result = Value::Number(host_.BytesTotal());
        } else {
            return false;
        }
        return true;
    }

    Value CallMethod(const Value& object, const QByteArray& name, std::vector<Value> args) {
        // An empty name calls the object itself as a function, with undefined as "this".
        if (name.isEmpty()) return Call(object, Value{}, std::move(args));
        const auto clip = ClipOf(object);
        if (!clip) return Value{};
        if (const ScriptVariables* variables = host_.Variables(*clip)) {
            // A function stored in the clip's variables comes before the built-in methods, so a
            // script can replace play; an unknown name gives undefined.
            if (const Value* f = variables->Find(Key(name)); f && f->kind == Kind::Function)
                return Call(*f, object, std::move(args));
        }
        Value result;
        ClipMethod(clip, name, args, &result);
        return result;
    }

    // --- the machine ----------------------------------------------------

    void Run(QByteArrayView code, Activation& a) {
        // DefineFunction slices function bodies from code_, and nested runs for calls and
        // CallFrame replace it, so each Run restores the outer code when it ends.
        const QByteArrayView outer = code_;
        code_ = code;
        std::size_t pc = 0;
        const auto size = static_cast<std::size_t>(code.size());
        while (work_.actions > 0 && !thrown_) {
            while (!a.with.empty() && pc >= a.with.back().end) a.with.pop_back();
            while (!a.tries.empty() && pc >= a.tries.back().end) {
                // When a try block's bytes are done, the catch block's bytes are jumped over;
                // catch code never runs here.
                pc = a.tries.back().end + a.tries.back().skip;
                a.tries.pop_back();
            }
            if (pc >= size) break;
            // Each action costs one unit before it runs, so a loop with no exit stops when the
            // work runs out.
            --work_.actions;
            const auto op = static_cast<std::uint8_t>(code[pc]);
            std::size_t length = 0;
            std::size_t next = pc + 1;
            // Ops from 0x80 carry a 16-bit little-endian length and that many operand bytes: 96 05
            // 00 at pc gives next = pc + 8. A record that runs past the code ends the block.
            if (op >= 0x80) {
                if (pc + 3 > size) break;
                length = static_cast<unsigned char>(code[pc + 1]) |
                         (static_cast<unsigned char>(code[pc + 2]) << 8);
                next = pc + 3 + length;
                if (next > size) break;
            }
            BitReader r(code.sliced(static_cast<qsizetype>(next - length), static_cast<qsizetype>(length)));
            Action action{op, r, a, next};
            if (!(this->*Handlers()[op])(action)) break;
            // A branch counts from the start of the next action: an If at 10 with two operand
            // bytes has next 15, and an offset of -15 goes back to 0. A function's body is added
            // on as skip.
            const auto to =
                static_cast<std::ptrdiff_t>(next) + action.jump + static_cast<std::ptrdiff_t>(action.skip);
            // Landing outside the code ends the block; landing exactly on its end ends it on the
            // next pass.
            if (to < 0 || to > static_cast<std::ptrdiff_t>(size)) break;
            pc = static_cast<std::size_t>(to);
        }
        code_ = outer;
    }

    // Operators: pop their operands, push the result.
    template <Binary F>
    bool Apply2(Action&) {
        // b is popped first, having been pushed last, so pushing 7 then 2 and subtracting gives 5.
        const Value b = Pop(), a = Pop();
        Push((this->*F)(a, b));
        return true;
    }
    template <Unary F>
    bool Apply1(Action&) {
        Push((this->*F)(Pop()));
        return true;
    }

    // --- arithmetic -----------------------------------------------------

    Value Add(const Value& a, const Value& b) { return Value::Number(ToNumber(a) + ToNumber(b)); }
    Value Subtract(const Value& a, const Value& b) { return Value::Number(ToNumber(a) - ToNumber(b)); }
    Value Multiply(const Value& a, const Value& b) { return Value::Number(ToNumber(a) * ToNumber(b)); }
    Value Divide(const Value& a, const Value& b) {
        const double x = ToNumber(a), y = ToNumber(b);
        // Before version 5 a division by zero gives the string "#ERROR#"; from 5 it gives infinity
        // or NaN as doubles do.
        if (y == 0 && version_ < 5) return Str("#ERROR#");
        return Value::Number(x / y);
    }
    Value Modulo(const Value& a, const Value& b) {
        // The result takes the sign of the dividend: -7 modulo 3 is -1.
        return Value::Number(std::fmod(ToNumber(a), ToNumber(b)));
    }
    // Add2: strings join, anything else adds as numbers.
    Value Add2(const Value& a, const Value& b) {
        // Either side a string makes it a join: 1 and "2" give "12".
        if (a.kind == Kind::String || b.kind == Kind::String) return Str(ToString(a) + ToString(b));
        return Value::Number(ToNumber(a) + ToNumber(b));
    }
    Value Increment(const Value& v) { return Value::Number(ToNumber(v) + 1); }
    Value Decrement(const Value& v) { return Value::Number(ToNumber(v) - 1); }
    // Cut toward zero: -2.7 gives -2.
    Value ToInteger(const Value& v) { return Value::Number(std::trunc(ToNumber(v))); }
    Value AsNumber(const Value& v) { return Value::Number(ToNumber(v)); }

    // Bits work on 32-bit integers; a shift takes the low five bits of its count.
    template <std::int32_t (*F)(std::int32_t, std::int32_t)>
    Value Bits(const Value& a, const Value& b) {
        return Value::Number(F(ScriptInt32(ToNumber(a)), ScriptInt32(ToNumber(b))));
    }
    static std::int32_t And(std::int32_t x, std::int32_t y) { return x & y; }
    static std::int32_t Or(std::int32_t x, std::int32_t y) { return x | y; }
    static std::int32_t Xor(std::int32_t x, std::int32_t y) { return x ^ y; }
    static std::int32_t ShiftLeft(std::int32_t x, std::int32_t y) {
        // Shifted as unsigned so that a bit moved into the sign is defined: 1 << 31 gives
        // -2147483648.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << (y & 31));
    }
    static std::int32_t ShiftRight(std::int32_t x, std::int32_t y) { return x >> (y & 31); }
    // Its result is unsigned: it does not fit the others' integers.
    Value ShiftRightUnsigned(const Value& a, const Value& b) {
        const std::int32_t x = ScriptInt32(ToNumber(a)), y = ScriptInt32(ToNumber(b));
        // -1 shifted by 0 gives 4294967295, which no 32-bit signed result could hold.
        return Value::Number(static_cast<std::uint32_t>(x) >> (y & 31));
    }

    // --- comparisons and logic ------------------------------------------

    Value Equals(const Value& a, const Value& b) { return Truth(ToNumber(a) == ToNumber(b)); }
    Value LessNumbers(const Value& a, const Value& b) { return Truth(ToNumber(a) < ToNumber(b)); }
    Value Less2(const Value& a, const Value& b) { return Less(a, b, version_); }
    // b < a, so Greater too gives undefined when either number is NaN.
    Value Greater(const Value& a, const Value& b) { return Less(b, a, version_); }
    Value Equals2(const Value& a, const Value& b) { return Value::Bool(LooseEquals(a, b, version_)); }
    Value Strict(const Value& a, const Value& b) { return Value::Bool(StrictEquals(a, b)); }
    Value StringEquals(const Value& a, const Value& b) { return Truth(ToString(a) == ToString(b)); }
    Value StringLess(const Value& a, const Value& b) { return Truth(ToString(a) < ToString(b)); }
    Value StringGreater(const Value& a, const Value& b) { return Truth(ToString(a) > ToString(b)); }
    Value BothTrue(const Value& a, const Value& b) {
        const bool x = ToBool(a), y = ToBool(b);
        return Truth(x && y);
    }
    Value EitherTrue(const Value& a, const Value& b) {
        const bool x = ToBool(a), y = ToBool(b);
        return Truth(x || y);
    }
    Value Not(const Value& v) { return Truth(!ToBool(v)); }

    // --- strings --------------------------------------------------------

    Value StringAdd(const Value& a, const Value& b) { return Str(ToString(a) + ToString(b)); }
    // Bytes here, UTF-16 units in WideLength: "é" has StringLength 2 and WideLength 1.
    Value StringLength(const Value& v) { return Value::Number(ToString(v).size()); }
    Value WideLength(const Value& v) { return Value::Number(QString::fromUtf8(ToString(v)).size()); }
    Value CharToAscii(const Value& v) {
        const QByteArray text = ToString(v);
        // The first byte only: "é" gives 195.
        return Value::Number(text.isEmpty() ? 0 : static_cast<unsigned char>(text[0]));
    }
    Value WideCharToCode(const Value& v) {
        const QString s = QString::fromUtf8(ToString(v));
        // The whole code point of the first character, 0 for an empty string.
        return Value::Number(s.isEmpty() ? 0 : s.toUcs4().value(0));
    }
    Value AsciiToChar(const Value& v) {
        // The low eight bits: 321 gives 65, "A"; 0 gives a string of one zero byte.
        return Str(QByteArray(1, static_cast<char>(ScriptInt32(ToNumber(v)) & 0xFF)));
    }
    Value WideCodeToChar(const Value& v) {
        const auto code = static_cast<char32_t>(ScriptInt32(ToNumber(v)) & 0x10FFFF);
        return Str(QString::fromUcs4(&code, 1).toUtf8());
    }
    Value AsString(const Value& v) { return Str(ToString(v)); }
    Value TypeOf(const Value& v) {
        static const char* const kTypes[] = {"undefined", "null",      "boolean", "number",
                                             "string",    "movieclip", "function"};
        // kTypes follows Kind's order; a reference to a clip that has gone reads "undefined".
        return Str(v.kind == Kind::Clip && v.clip.expired() ? "undefined" : kTypes[static_cast<int>(v.kind)]);
    }
    Value TargetPathOf(const Value& v) {
        const auto clip = ClipOf(v);
        return clip ? Str(DotPath(host_, clip)) : Value{};
    }

    // StringExtract and MBStringExtract: the string, the index from 1, the count.
    template <bool Wide>
    bool Extract(Action&) {
        // The count is on top, then the index from 1, then the string: "hello", 2, 3 give "ell".
        // An index below 1 starts at the beginning; a negative or not finite count takes the rest.
        const double count = ToNumber(Pop()), index = ToNumber(Pop());
        const QByteArray text = ToString(Pop());
        const qsizetype from =
            std::isfinite(index) ? static_cast<qsizetype>(std::max(0.0, std::min(index - 1, 1e9))) : 0;
        const qsizetype n =
            std::isfinite(count) && count >= 0 ? static_cast<qsizetype>(std::min(count, 1e9)) : -1;
        Push(Wide ? Str(QString::fromUtf8(text).mid(from, n).toUtf8()) : Str(text.mid(from, n)));
        return true;
    }

    // --- the stack and constants ----------------------------------------

    bool Skip(Action&) { return true; }
    bool End(Action&) { return false; }

    // Actions whose work is not done here take their operands, and some
    // leave a value of the kind they would give.
    template <int Popped>
    bool Drop(Action&) {
        for (int i = 0; i < Popped; ++i) Pop();
        return true;
    }
    template <int Popped, Kind Gives>
    bool Replace(Action& act) {
        Drop<Popped>(act);
        // The value pushed is Make's value of that kind.
        Push(Value::Make(Gives));
        return true;
    }

    bool Duplicate(Action&) {
        const Value v = Pop();
        Push(v);
        Push(v);
        return true;
    }

    bool Swap(Action&) {
        Value x = Pop(), b = Pop();
        Push(std::move(x));
        Push(std::move(b));
        return true;
    }

    bool PushValues(Action& act) {
        BitReader& r = act.operands;
        // Typed values are read until the operands end. An unknown type ends the action with what
        // was already pushed, and a value cut short by the end of the operands is not pushed.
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
                    // The four bytes are the single-precision bits, copied as they are.
                    std::memcpy(&f, &bits, sizeof f);
                    v = Value::Number(f);
                    break;
                }
                case 2:
                    v = Value::Null();
                    break;
                // Type 3 is undefined, the default value.
                case 3:
                    break;
                case 4: {
                    const std::uint8_t reg = r.U8();
                    // A register past the activation's count pushes undefined.
                    if (reg < act.a.registers.size()) v = act.a.registers[reg];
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
                    // The four bytes are read as a signed integer, so FF FF FF FF is -1.
                    v = Value::Number(static_cast<std::int32_t>(r.U32()));
                    break;
                case 8:
                case 9: {
                    const std::size_t k = type == 8 ? r.U8() : r.U16();
                    // Type 8 has a one-byte index, 9 a two-byte one; an index past the pool pushes
                    // undefined.
                    if (act.a.constants && k < act.a.constants->size()) v = Str((*act.a.constants)[k]);
                    break;
                }
                default:
                    return true;
            }
            if (r.Overrun()) return true;
            Push(std::move(v));
        }
        return true;
    }

    bool StoreRegister(Action& act) {
        const std::uint8_t reg = act.operands.U8();
        if (act.operands.Overrun()) return true;
        Value v = Pop();
        // The value stays on the stack: it is pushed back after being copied; a register past the
        // count is left alone.
        if (reg < act.a.registers.size()) act.a.registers[reg] = v;
        Push(std::move(v));
        return true;
    }

    bool ConstantPool(Action& act) {
        BitReader& r = act.operands;
        std::vector<QByteArray> pool;
        const int count = r.U16();
        std::int64_t bytes = 0;
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            pool.push_back(r.String());
            // Each string counts its size plus 32 bytes against the budget.
            bytes += pool.back().size() + 32;
        }
        // Functions keep the pool they were defined with: it counts.
        act.a.constants = Counted(std::move(pool), bytes, host_.Budget());
        // When Counted gives no pool, the block goes on with an empty one, and pushes from the
        // pool give undefined.
        if (!act.a.constants) act.a.constants = std::make_shared<const std::vector<QByteArray>>();
        return true;
    }

    bool RandomNumber(Action&) {
        const double max = ToNumber(Pop());
        // Max is capped at 2147483647 and floored: max 10 gives floor(Random() × 10); max below 1,
        // NaN or infinity gives 0.
        const double n = std::isfinite(max) && max >= 1
                             ? std::floor(host_.Random() * std::floor(std::min(max, 2147483647.0)))
                             : 0;
        Push(Value::Number(n));
        return true;
    }

    bool GetTime(Action&) {
        Push(Value::Number(std::floor(host_.Milliseconds())));
        return true;
    }

    // --- variables and members ------------------------------------------

    bool GetVariableOp(Action& act) {
        const QByteArray name = ToString(Pop());
        Push(GetVariable(act.a, name));
        return true;
    }

    bool SetVariableOp(Action& act) {
        Value v = Pop();
        // The value is on top and the name under it.
        SetVariable(act.a, ToString(Pop()), v);
        return true;
    }

    bool DefineLocal(Action& act) {
        Value v = Pop();
        const QByteArray name = ToString(Pop());
        // Inside a function the name becomes or changes a local; in a block, which has no locals,
        // it is a plain assignment.
        if (act.a.locals)
            act.a.locals->Set(Key(name), std::move(v));
        else
            SetVariable(act.a, name, v);
        return true;
    }

    bool DeclareLocal(Action& act) {
        const QByteArray name = ToString(Pop());
        if (act.a.locals) {
            // A value already there is kept: declaring only adds the name as undefined when it is
            // new; in a block it goes on the current timeline.
            if (!act.a.locals->Find(Key(name))) act.a.locals->Set(Key(name), Value{});
        } else if (const auto clip = Current(act.a)) {
            ScriptVariables& variables = host_.VariablesOf(*clip);
            if (!variables.Find(Key(name))) variables.Set(Key(name), Value{});
        }
        return true;
    }

    bool DeleteMember(Action&) {
        const QByteArray name = ToString(Pop());
        const Value object = Pop();
        // True only when a variable was erased; properties and child sprites cannot be deleted.
        Push(Value::Bool(EraseVariable(ClipOf(object), name)));
        return true;
    }

    bool DeleteVariable(Action& act) {
        const QByteArray name = ToString(Pop());
        const bool gone =
            (act.a.locals && act.a.locals->Erase(Key(name))) || EraseVariable(Current(act.a), name);
        Push(Value::Bool(gone));
        return true;
    }

    bool GetMemberOp(Action&) {
        const QByteArray name = ToString(Pop());
        const Value object = Pop();
        if (const auto clip = ClipOf(object))
            Push(Member(clip, name));
        else if (object.kind == Kind::String && Is(name, "length"))
            Push(Value::Number(QString::fromUtf8(object.Text()).size()));
        else
            Push(Value{});
        return true;
    }

    bool SetMemberOp(Action&) {
        const Value v = Pop();
        const QByteArray name = ToString(Pop());
        const Value object = Pop();
        // On a value that is not a clip the three values are still popped and nothing else
        // happens.
        if (const auto clip = ClipOf(object)) SetMember(clip, name, v);
        return true;
    }

    // Enumerate names the object by a variable, Enumerate2 gives it.
    template <bool Named>
    bool Enumerate(Action& act) {
        const Value v = Pop();
        // Enumerate takes the name of a variable holding the object; Enumerate2 takes the object
        // itself.
        const std::shared_ptr<Clip> clip = Named ? ClipOf(GetVariable(act.a, ToString(v))) : ClipOf(v);
        // The null marks where the names end for the loop that pops them; it is pushed even when
        // there is nothing to list.
        Push(Value::Null());
        const ScriptVariables* variables = clip ? host_.Variables(*clip) : nullptr;
        if (!variables) return true;
        for (const auto& [name, value] : variables->All()) {
            // At the stack limit the remaining names are left out.
            if (stack_.size() >= static_cast<std::size_t>(host_.Limits().maxStackDepth)) break;
            Push(Str(name));
        }
        return true;
    }

    // --- sprites --------------------------------------------------------

    bool GetPropertyOp(Action& act) {
        // The property number is on top, the path under it; an empty path names the current clip,
        // so "" and 0 read its _x.
        const int property = PropertyIndex(ToNumber(Pop()));
        const QByteArray path = ToString(Pop());
        const auto clip = Resolve(act.a, Current(act.a), path);
        Push(clip && property >= 0 ? host_.Property(clip, property) : Value{});
        return true;
    }

    bool SetPropertyOp(Action& act) {
        const Value v = Pop();
        const int property = PropertyIndex(ToNumber(Pop()));
        const auto clip = Resolve(act.a, Current(act.a), ToString(Pop()));
        if (clip && property >= 0) host_.SetProperty(clip, property, v);
        return true;
    }

    bool CloneSprite(Action& act) {
        const double depth = ToNumber(Pop());
        const QByteArray name = ToString(Pop());
        const auto source = Resolve(act.a, Current(act.a), ToString(Pop()));
        if (source && std::isfinite(depth))
            host_.Duplicate(source, name, static_cast<int>(std::clamp(depth, -1e6, 1e6)));
        return true;
    }

    bool RemoveSprite(Action& act) {
        const Value v = Pop();
        // A clip value is used as it is; anything else is taken as a path.
        const auto clip = v.kind == Kind::Clip ? v.clip.lock() : Resolve(act.a, Current(act.a), ToString(v));
        if (clip) host_.Remove(clip);
        return true;
    }

    // Dragging is not done: the target, the lock flag, and the bounds when constrained go.
    bool StartDrag(Action&) {
        Pop();
        Pop();
        if (ToBool(Pop())) {
            for (int i = 0; i < 4; ++i) Pop();
        }
        return true;
    }

    // --- timeline actions -----------------------------------------------

    bool StepFrame(Action& act) {
        if (const auto clip = TimelineTarget(act.a))
            GotoAndStop(clip, host_.CurrentFrame(*clip) + (act.op == 0x04 ? 1 : -1));
        return true;
    }

    bool PlayOrStop(Action& act) {
        // Op 0x06 is Play and 0x07 Stop.
        if (const auto clip = TimelineTarget(act.a)) host_.SetPlaying(clip, act.op == 0x06);
        return true;
    }

    bool StopSounds(Action&) {
        host_.StopSounds();
        return true;
    }

    bool GotoFrame(Action& act) {
        // The operand is a frame counted from 0; a tellTarget that named nothing gives null, which
        // HasFrame refuses.
        GotoAndStop(TimelineTarget(act.a), act.operands.U16());
        return true;
    }

    bool GotoLabel(Action& act) {
        if (const auto clip = TimelineTarget(act.a))
            GotoAndStop(clip, host_.FindLabel(*clip, act.operands.String()));
        return true;
    }

    bool GotoFrame2(Action& act) {
        const std::uint8_t flags = act.operands.U8();
        // Flag 0x01 plays after the jump; flag 0x02 means a bias follows, added to numbered
        // frames.
        const int bias = (flags & 0x02) ? act.operands.U16() : 0;
        const Value where = Pop();
        // A tellTarget that named no clip skips the jump, the value still popped.
        if (!act.a.targetSet || act.a.target) {
            const auto [clip, frame] = FrameOf(act.a, where, bias);
            GotoAnd(clip, frame, flags & 0x01);
        }
        return true;
    }

    bool CallFrameOp(Action& act) {
        CallFrame(act.a, Pop());
        return true;
    }

    bool SetTargetOp(Action& act) {
        const QByteArray path = act.operands.String();
        // The path resolves from the block's own timeline, not from the current target, so a
        // second tellTarget is not relative to the first.
        SetTarget(act.a, Resolve(act.a, act.a.original, path), path.isEmpty());
        return true;
    }

    bool SetTarget2(Action& act) {
        const Value v = Pop();
        const bool named = v.kind != Kind::Clip;
        // A clip value becomes the target directly, and one that has gone gives a null target; a
        // string is a path and an empty string ends tellTarget.
        SetTarget(act.a, named ? Resolve(act.a, act.a.original, ToString(v)) : v.clip.lock(),
                  named && ToString(v).isEmpty());
        return true;
    }

    // --- functions and flow ---------------------------------------------

    bool DefineFunction(Action& act) {
        BitReader& r = act.operands;
        ScriptFunction f;
        // 0x8E is DefineFunction2, which adds a register count, flags and a register for each
        // parameter.
        f.second = act.op == 0x8E;
        const QByteArray name = r.String();
        const int count = r.U16();
        if (f.second) {
            f.registerCount = r.U8();
            f.flags = r.U16();
        }
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            if (f.second) f.paramRegisters.push_back(r.U8());
            f.params.push_back(r.String());
        }
        // The body is the size bytes after this record; skip makes Run go on after them rather
        // than run them now.
        const std::size_t size = r.U16();
        if (r.Overrun()) return true;
        act.skip = size;
        // A body size past the end of the code gives a shorter body, and Run's bounds check then
        // ends the outer block.
        const std::size_t end = std::min<std::size_t>(act.next + size, code_.size());
        f.code = code_.sliced(static_cast<qsizetype>(act.next), static_cast<qsizetype>(end - act.next));
        // The function remembers the timeline it was defined on, tellTarget's clip if one was in
        // effect, as the scope Call starts from.
        f.scope = Current(act.a);
        f.constants = act.a.constants;
        // Functions kept in variables hold their names: they count as bytes.
        std::int64_t bytes = 128;
        for (const QByteArray& p : f.params) bytes += p.size() + 32;
        Value v = Value::Make(Kind::Function);
        v.function = Counted(std::move(f), bytes, host_.Budget());
        // When the budget refuses, the function becomes undefined.
        if (!v.function) v = Value{};
        // An anonymous function is pushed; a named one is stored like an assignment.
        if (name.isEmpty())
            Push(std::move(v));
        else
            SetVariable(act.a, name, v);
        return true;
    }

    bool CallFunction(Action& act) {
        const QByteArray name = ToString(Pop());
        std::vector<Value> args = PopArgs();
        const Value callee = GetVariable(act.a, name);
        // The name is on top, then the argument count, then the arguments; "this" is the current
        // clip.
        Push(Call(callee, Value::Of(Current(act.a)), std::move(args)));
        return true;
    }

    bool CallMethodOp(Action&) {
        const QByteArray name = ToString(Pop());
        const Value object = Pop();
        std::vector<Value> args = PopArgs();
        Push(CallMethod(object, name, std::move(args)));
        return true;
    }

    bool Return(Action& act) {
        // The value becomes the call's result; a block run by RunActions or CallFrame discards it.
        act.a.result = Pop();
        return false;
    }

    // Throw: nothing catches it here.
    bool Throw(Action&) {
        // thrown_ is never cleared, so every Run on this Machine stops, the callers' blocks too.
        thrown_ = true;
        return false;
    }

    // Try: the try block runs; nothing is caught.
    bool Try(Action& act) {
        BitReader& r = act.operands;
        const std::uint8_t flags = r.U8();
        const std::size_t trySize = r.U16(), catchSize = r.U16();
        r.U16();  // finally
        if (r.Overrun()) return false;
        // Flag 0x01 means a catch block follows the try block; its bytes become the skip taken
        // when the try block ends.
        act.a.tries.push_back({act.next + trySize, (flags & 0x01) ? catchSize : 0});
        return true;
    }

    bool With(Action& act) {
        const std::size_t size = act.operands.U16();
        const Value v = Pop();
        if (act.operands.Overrun()) return false;
        // The scope lasts size bytes after this record; a value that is not a clip gives an empty
        // scope that lookups pass over.
        act.a.with.push_back({act.next + size, v.kind == Kind::Clip ? v.clip : std::weak_ptr<Clip>()});
        // With more than 16 scopes open the oldest is dropped.
        if (act.a.with.size() > 16) act.a.with.erase(act.a.with.begin());
        return true;
    }

    bool Jump(Action& act) {
        // A signed 16-bit offset counted from the next action.
        act.jump = act.operands.S16();
        return true;
    }

    bool If(Action& act) {
        const std::int16_t offset = act.operands.S16();
        // The condition is popped either way; the jump is taken only when it is true.
        if (ToBool(Pop())) act.jump = offset;
        return true;
    }

    // --- objects: there is no object library ----------------------------

    bool NewObject(Action&) {
        // Object actions take exactly the operands they would use, so the stack stays as scripts
        // expect, and push undefined where they would give a value.
        Pop();
        PopArgs();
        Push(Value{});
        return true;
    }

    bool InitArray(Action&) {
        PopArgs();
        Push(Value{});
        return true;
    }

    bool InitObject(Action&) {
        // An object literal takes a count of name and value pairs.
        const int count = PopCount();
        for (int i = 0; i < count; ++i) {
            Pop();
            Pop();
        }
        Push(Value{});
        return true;
    }

    bool NewMethod(Action&) {
        Pop();
        Pop();
        PopArgs();
        Push(Value{});
        return true;
    }

    bool ImplementsOp(Action&) {
        Pop();
        // Implements takes the constructor, a count and that many interfaces, and pushes nothing.
        const int count = PopCount();
        for (int i = 0; i < count; ++i) Pop();
        return true;
    }

    ScriptHost& host_;
    ScriptWork& work_;
    const int version_;
    std::vector<Value> stack_;
    std::size_t floor_ = 0;  // a call's stack starts here
    // Calls and CallFrame runs open now, checked against maxCallDepth.
    int depth_ = 0;
    bool thrown_ = false;
    // The code of the innermost Run, from which DefineFunction slices bodies.
    QByteArrayView code_;
};

const std::array<Machine::Handler, 256>& Machine::Handlers() {
    using M = Machine;
    // Built once on first use and shared by every Machine.
    static const std::array<Handler, 256> table = [] {
        std::array<Handler, 256> t;
        // Run still honours the record length of an unknown op from 0x80 up, so its operands are
        // passed over.
        t.fill(&M::Skip);  // an action this engine does not know: skipped
        const std::pair<std::uint8_t, Handler> known[] = {
            {0x00, &M::End},
            // Timelines.
            {0x04, &M::StepFrame},  // NextFrame
            {0x05, &M::StepFrame},  // PreviousFrame
            {0x06, &M::PlayOrStop},
            {0x07, &M::PlayOrStop},
            {0x08, &M::Skip},  // ToggleQuality
            {0x09, &M::StopSounds},
            {0x81, &M::GotoFrame},
            {0x8C, &M::GotoLabel},
            {0x9F, &M::GotoFrame2},
            {0x9E, &M::CallFrameOp},
            {0x8B, &M::SetTargetOp},
            {0x20, &M::SetTarget2},
            {0x8A, &M::Skip},     // WaitForFrame: every frame is loaded
            {0x8D, &M::Drop<1>},  // WaitForFrame2
            // Arithmetic.
            {0x0A, &M::Apply2<&M::Add>},
            {0x0B, &M::Apply2<&M::Subtract>},
            {0x0C, &M::Apply2<&M::Multiply>},
            {0x0D, &M::Apply2<&M::Divide>},
            {0x3F, &M::Apply2<&M::Modulo>},
            {0x47, &M::Apply2<&M::Add2>},
            {0x50, &M::Apply1<&M::Increment>},
            {0x51, &M::Apply1<&M::Decrement>},
            {0x18, &M::Apply1<&M::ToInteger>},
            {0x4A, &M::Apply1<&M::AsNumber>},
            {0x60, &M::Apply2<&M::Bits<&M::And>>},
            {0x61, &M::Apply2<&M::Bits<&M::Or>>},
            {0x62, &M::Apply2<&M::Bits<&M::Xor>>},
            {0x63, &M::Apply2<&M::Bits<&M::ShiftLeft>>},
            {0x64, &M::Apply2<&M::Bits<&M::ShiftRight>>},
            {0x65, &M::Apply2<&M::ShiftRightUnsigned>},
            // Comparisons and logic.
            {0x0E, &M::Apply2<&M::Equals>},
            {0x0F, &M::Apply2<&M::LessNumbers>},
            {0x48, &M::Apply2<&M::Less2>},
            {0x67, &M::Apply2<&M::Greater>},
            {0x49, &M::Apply2<&M::Equals2>},
            {0x66, &M::Apply2<&M::Strict>},
            {0x13, &M::Apply2<&M::StringEquals>},
            {0x29, &M::Apply2<&M::StringLess>},
            {0x68, &M::Apply2<&M::StringGreater>},
            {0x10, &M::Apply2<&M::BothTrue>},
            {0x11, &M::Apply2<&M::EitherTrue>},
            {0x12, &M::Apply1<&M::Not>},
            // Strings.
            {0x21, &M::Apply2<&M::StringAdd>},
            {0x14, &M::Apply1<&M::StringLength>},
            {0x31, &M::Apply1<&M::WideLength>},
            {0x15, &M::Extract<false>},
            {0x35, &M::Extract<true>},
            {0x32, &M::Apply1<&M::CharToAscii>},
            {0x36, &M::Apply1<&M::WideCharToCode>},
            {0x33, &M::Apply1<&M::AsciiToChar>},
            {0x37, &M::Apply1<&M::WideCodeToChar>},
            {0x4B, &M::Apply1<&M::AsString>},
            {0x44, &M::Apply1<&M::TypeOf>},
            {0x45, &M::Apply1<&M::TargetPathOf>},
            // The stack, registers and constants.
            {0x17, &M::Drop<1>},  // Pop
            {0x4C, &M::Duplicate},
            {0x4D, &M::Swap},
            {0x96, &M::PushValues},
            {0x87, &M::StoreRegister},
            {0x88, &M::ConstantPool},
            {0x30, &M::RandomNumber},
            {0x34, &M::GetTime},
            {0x26, &M::Drop<1>},  // Trace
            // Variables and members.
            {0x1C, &M::GetVariableOp},
            {0x1D, &M::SetVariableOp},
            {0x3C, &M::DefineLocal},
            {0x41, &M::DeclareLocal},    // DefineLocal2
            {0x3A, &M::DeleteMember},    // Delete
            {0x3B, &M::DeleteVariable},  // Delete2
            {0x4E, &M::GetMemberOp},
            {0x4F, &M::SetMemberOp},
            {0x46, &M::Enumerate<true>},
            {0x55, &M::Enumerate<false>},  // Enumerate2
            // Sprites.
            {0x22, &M::GetPropertyOp},
            {0x23, &M::SetPropertyOp},
            {0x24, &M::CloneSprite},
            {0x25, &M::RemoveSprite},
            {0x27, &M::StartDrag},
            {0x28, &M::Skip},  // EndDrag
            // Functions and flow.
            {0x8E, &M::DefineFunction},  // DefineFunction2
            {0x9B, &M::DefineFunction},
            {0x3D, &M::CallFunction},
            {0x52, &M::CallMethodOp},
            {0x3E, &M::Return},
            {0x2A, &M::Throw},
            {0x8F, &M::Try},
            {0x94, &M::With},
            {0x99, &M::Jump},
            {0x9D, &M::If},
            // Objects, classes and the network: not here.
            {0x40, &M::NewObject},
            {0x42, &M::InitArray},
            {0x43, &M::InitObject},
            {0x53, &M::NewMethod},
            {0x54, &M::Replace<2, Kind::Bool>},  // InstanceOf: false
            {0x69, &M::Drop<2>},                 // Extends
            {0x2B, &M::Replace<2, Kind::Null>},  // CastOp
            {0x2C, &M::ImplementsOp},
            {0x83, &M::Skip},     // GetURL: nothing is opened
            {0x9A, &M::Drop<2>},  // GetURL2: nothing is loaded or opened
        };
        for (const auto& [op, handler] : known) t[op] = handler;
        return t;
    }();
    return table;
}

}  // namespace

// A null clip runs nothing; work belongs to the caller, who sees what is left of it afterwards.
void RunActions(QByteArrayView code, ScriptHost& host, const std::shared_ptr<Clip>& clip, ScriptWork& work) {
    if (!clip) return;
    Machine(host, work).RunBlock(code, clip);
}

ScriptValue ReadVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path) {
    // No actions run here, so one unit of work is enough; Member may still take from it.
    ScriptWork work{1};
    return Machine(host, work).Read(clip, path);
}

void WriteVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path,
                   const ScriptValue& value) {
    ScriptWork work{1};
    Machine(host, work).Write(clip, path, value);
}

}  // namespace tolvanix::platform::swf
