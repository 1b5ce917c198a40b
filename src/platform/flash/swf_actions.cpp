#include "platform/flash/swf_actions.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/flash/swf_bits.h"

namespace tolvanix::platform::swf {

namespace {

enum ActionCode : std::uint8_t {
    kEnd = 0x00,
    kNextFrame = 0x04,
    kPreviousFrame = 0x05,
    kPlay = 0x06,
    kStop = 0x07,
    kNot = 0x12,
    kPop = 0x17,
    kSetTarget2 = 0x20,
    kPushDuplicate = 0x4C,
    kStackSwap = 0x4D,
    kGotoFrame = 0x81,
    kStoreRegister = 0x87,
    kConstantPool = 0x88,
    kWaitForFrame = 0x8A,
    kSetTarget = 0x8B,
    kGotoLabel = 0x8C,
    kWaitForFrame2 = 0x8D,
    kDefineFunction2 = 0x8E,
    kTry = 0x8F,
    kWith = 0x94,
    kPush = 0x96,
    kJump = 0x99,
    kDefineFunction = 0x9B,
    kIf = 0x9D,
    kGotoFrame2 = 0x9F,
};

struct Value {
    enum Kind { Unknown, String, Number, Bool, Nothing } kind = Unknown;
    double number = 0;
    QByteArray text;
};

// Values taken and given by actions the engine does not run but whose effect
// on the stack is known; any other action leaves the stack unknown.
struct Arity {
    std::uint8_t code;
    int pops;
    int pushes;
};

// clang-format off
constexpr Arity kArities[] = {
    // arithmetic, comparisons, logic and string joins: two in, one out
    {0x0A, 2, 1}, {0x0B, 2, 1}, {0x0C, 2, 1}, {0x0D, 2, 1}, {0x0E, 2, 1}, {0x0F, 2, 1}, {0x10, 2, 1},
    {0x11, 2, 1}, {0x13, 2, 1}, {0x21, 2, 1}, {0x29, 2, 1}, {0x3F, 2, 1}, {0x47, 2, 1},
    {0x48, 2, 1}, {0x49, 2, 1}, {0x60, 2, 1}, {0x61, 2, 1}, {0x62, 2, 1}, {0x63, 2, 1}, {0x64, 2, 1},
    {0x65, 2, 1}, {0x66, 2, 1}, {0x67, 2, 1}, {0x68, 2, 1},
    // conversions, lengths, a variable or property read: one in, one out
    {0x14, 1, 1}, {0x18, 1, 1}, {0x1C, 1, 1}, {0x31, 1, 1}, {0x32, 1, 1}, {0x33, 1, 1},
    {0x44, 1, 1}, {0x4A, 1, 1}, {0x4B, 1, 1}, {0x50, 1, 1}, {0x51, 1, 1},
    // a property read, a part of a text
    {0x22, 2, 1}, {0x15, 3, 1},
    // a variable set, a property set, a trace, a frame's actions called, a
    // clip removed: not run here
    {0x1D, 2, 0}, {0x23, 3, 0}, {0x26, 1, 0}, {0x9E, 1, 0}, {0x25, 1, 0},
    // the time
    {0x34, 0, 1},
    // quality, stop sounds, an address (never opened) and one from the stack
    {0x08, 0, 0}, {0x09, 0, 0}, {0x83, 0, 0}, {0x9A, 2, 0},
};
// clang-format on

const Arity* ArityOf(std::uint8_t code) {
    for (const Arity& a : kArities) {
        if (a.code == code) return &a;
    }
    return nullptr;
}

class Machine {
  public:
    explicit Machine(TimelineControl& t) : t_(t) {}

    void Run(QByteArrayView code, int maxActions) {
        std::size_t pc = 0;
        for (int n = 0; n < maxActions; ++n) {
            if (pc >= static_cast<std::size_t>(code.size())) return;
            const auto op = static_cast<std::uint8_t>(code[pc]);
            std::size_t length = 0;
            std::size_t next = pc + 1;
            if (op >= 0x80) {
                if (pc + 3 > static_cast<std::size_t>(code.size())) return;
                length = static_cast<unsigned char>(code[pc + 1]) |
                         (static_cast<unsigned char>(code[pc + 2]) << 8);
                next = pc + 3 + length;
                if (next > static_cast<std::size_t>(code.size())) return;
            }
            BitReader r(Mid(code, static_cast<qsizetype>(next - length), static_cast<qsizetype>(length)));
            std::ptrdiff_t jump = 0;
            if (!Step(op, r, &jump)) return;
            const auto target = static_cast<std::ptrdiff_t>(next) + jump;
            if (target < 0 || target > code.size()) return;
            pc = static_cast<std::size_t>(target);
            if (op == kDefineFunction || op == kDefineFunction2 || op == kWith) pc += skip_;
            skip_ = 0;
        }
    }

  private:
    // False ends the block.
    bool Step(std::uint8_t op, BitReader& r, std::ptrdiff_t* jump) {
        switch (op) {
            case kEnd:
                return false;
            case kPlay:
                if (Ours()) t_.Play();
                return true;
            case kStop:
                if (Ours()) t_.Stop();
                return true;
            // A jump without a play stops where it lands; a jump to a frame
            // that is not there is no jump at all.
            case kNextFrame:
            case kPreviousFrame:
                GotoAndStop(t_.CurrentFrame() + (op == kNextFrame ? 1 : -1));
                return true;
            case kGotoFrame:
                GotoAndStop(r.U16());
                return true;
            case kGotoLabel:
                GotoAndStop(t_.LabelFrame(r.String()));
                return true;
            case kGotoFrame2: {
                const std::uint8_t flags = r.U8();
                const int bias = (flags & 0x02) ? r.U16() : 0;
                GotoFrame2(Pop(), bias, flags & 0x01);
                return true;
            }
            case kSetTarget:
                otherTarget_ = !r.String().isEmpty();
                return true;
            case kSetTarget2:
                Pop();
                otherTarget_ = true;  // a computed target: never this timeline for sure
                return true;
            case kPush:
                Push(r);
                return true;
            case kPop:
                Pop();
                return true;
            case kPushDuplicate: {
                const Value v = Pop();
                PushValue(v);
                PushValue(v);
                return true;
            }
            case kStackSwap: {
                const Value a = Pop();
                const Value b = Pop();
                PushValue(a);
                PushValue(b);
                return true;
            }
            case kNot: {
                const Value v = Pop();
                Value out;
                if (v.kind == Value::Bool || v.kind == Value::Number) {
                    out.kind = Value::Bool;
                    out.number = v.number == 0 ? 1 : 0;
                }
                PushValue(out);
                return true;
            }
            case kConstantPool: {
                constants_.clear();
                const int count = r.U16();
                for (int i = 0; i < count && !r.Overrun(); ++i) constants_.push_back(r.String());
                return true;
            }
            case kStoreRegister:
            case kWaitForFrame:  // every frame is loaded: nothing is skipped
                return true;
            case kWaitForFrame2:
                Pop();
                return true;
            case kJump:
                *jump = r.S16();
                return true;
            case kIf: {
                const std::int16_t offset = r.S16();
                const Value condition = Pop();
                if (condition.kind == Value::Bool || condition.kind == Value::Number) {
                    if (condition.number != 0 && !std::isnan(condition.number)) *jump = offset;
                    return true;
                }
                if (condition.kind == Value::Nothing) return true;  // null and undefined are false
                return false;                                       // which way it goes cannot be told
            }
            case kDefineFunction:
            case kDefineFunction2:
            case kWith: {
                // Their bodies follow the record and do not run now.
                const QByteArrayView rest = r.Rest();
                if (rest.size() >= 2) {
                    skip_ = static_cast<unsigned char>(rest[rest.size() - 2]) |
                            (static_cast<unsigned char>(rest[rest.size() - 1]) << 8);
                }
                Unknown();
                return true;
            }
            case kTry:
                return false;
            default: {
                const Arity* a = ArityOf(op);
                if (a == nullptr) {
                    Unknown();
                    return true;
                }
                for (int i = 0; i < a->pops; ++i) Pop();
                for (int i = 0; i < a->pushes; ++i) PushValue(Value{});
                return true;
            }
        }
    }

    bool Ours() const { return !otherTarget_; }

    void GotoAndStop(int frame) {
        if (!Ours() || frame < 0 || frame >= t_.FrameCount()) return;
        t_.GotoFrame(frame);
        t_.Stop();
    }

    void GotoFrame2(const Value& where, int bias, bool play) {
        if (!Ours()) return;
        int frame = -1;
        if (where.kind == Value::Number && std::isfinite(where.number)) {
            // Frame numbers on the stack count from 1, as scripts write them.
            const double n = std::floor(where.number) + bias - 1;
            if (n >= 0 && n < t_.FrameCount()) frame = static_cast<int>(n);
        } else if (where.kind == Value::String) {
            if (where.text.contains(':') || where.text.contains('/')) return;  // another timeline
            frame = t_.LabelFrame(where.text);
            bool numeric = false;
            const int n = where.text.toInt(&numeric);
            if (frame < 0 && numeric && n > 0) frame = n + bias - 1;
        }
        if (frame < 0 || frame >= t_.FrameCount()) return;
        t_.GotoFrame(frame);
        if (play)
            t_.Play();
        else
            t_.Stop();
    }

    void Push(BitReader& r) {
        while (!r.AtEnd() && !r.Overrun()) {
            Value v;
            const std::uint8_t type = r.U8();
            const auto op8or16 = [type](BitReader& in) -> std::size_t {
                return type == 8 ? in.U8() : in.U16();
            };
            switch (type) {
                case 0:
                    v.kind = Value::String;
                    v.text = r.String();
                    break;
                case 1:
                    v.kind = Value::Number;
                    v.number = r.Float();
                    break;
                case 2:
                case 3:
                    v.kind = Value::Nothing;
                    break;
                case 4:
                    r.U8();  // a register: its value is not known here
                    break;
                case 5:
                    v.kind = Value::Bool;
                    v.number = r.U8() != 0 ? 1 : 0;
                    break;
                case 6: {
                    // The two halves of the double come high word first.
                    const std::uint64_t hi = r.U32();
                    const std::uint64_t lo = r.U32();
                    const std::uint64_t bits = (hi << 32) | lo;
                    std::memcpy(&v.number, &bits, sizeof v.number);
                    v.kind = Value::Number;
                    break;
                }
                case 7:
                    v.kind = Value::Number;
                    v.number = static_cast<std::int32_t>(r.U32());
                    break;
                case 8:
                case 9: {
                    const std::size_t k = op8or16(r);
                    if (k < constants_.size()) {
                        v.kind = Value::String;
                        v.text = constants_[k];
                    }
                    break;
                }
                default:
                    Unknown();
                    return;
            }
            if (r.Overrun()) {
                Unknown();
                return;
            }
            PushValue(v);
        }
    }

    void PushValue(Value v) {
        if (known_ && stack_.size() < 4096) stack_.push_back(std::move(v));
    }

    Value Pop() {
        if (!known_ || stack_.empty()) return Value{};
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }

    void Unknown() {
        known_ = false;
        stack_.clear();
    }

    TimelineControl& t_;
    std::vector<Value> stack_;
    bool known_ = true;
    std::vector<QByteArray> constants_;
    bool otherTarget_ = false;
    std::size_t skip_ = 0;
};

}  // namespace

void RunActions(QByteArrayView code, TimelineControl& timeline, int maxActions) {
    Machine(timeline).Run(code, maxActions);
}

}  // namespace tolvanix::platform::swf
