#include "platform/flash/swf_script.h"

namespace tolvanix::platform::swf {

namespace {

// What a variable costs beyond its name's bytes.
constexpr std::int64_t kVariableCost = 64;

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
    const bool fits = budget->Take(bytes.size());
    v.string =
        std::shared_ptr<const QByteArray>(new QByteArray(fits ? bytes : QByteArray()), GiveBack{budget});
    return v;
}

const QByteArray& ScriptValue::Text() const {
    static const QByteArray kEmpty;
    return kind == Kind::String && string ? *string : kEmpty;
}

ScriptVariables::~ScriptVariables() {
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
    if (it != values_.end()) {
        it->second = std::move(value);
        return true;
    }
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

}  // namespace tolvanix::platform::swf
