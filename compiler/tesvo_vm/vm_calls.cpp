// Calls and returns of the virtual machine: conversions and constructors by
// name, user functions, module functions, collection, error and struct
// methods, argument defaults, and the end of a frame with its write-backs.
#include <algorithm>
#include <string>

#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm.hpp"
#include "tesvo_vm/vm_support.hpp"
#include "tesvo_vm/vm_values.hpp"

namespace tesvo::vm {

// ---- frames -------------------------------------------------------------------------------

bool Vm::depth_ok(uint64_t line) {
    if (interp_.call_depth < kMaxCallDepth) return true;
    return fail(call_depth_error(line));
}

void Vm::push_call_frame(const CompiledFunction& fn) {
    CallFrame& frame = frames_.emplace_back();
    frame.code = &fn.code;
    frame.function = &fn;
    frame.kind = CallFrame::Kind::Call;
    frame.operand_base = static_cast<uint32_t>(stack_.size());
    frame.slot_base = slot_top_;
    const size_t need = size_t{slot_top_} + fn.slot_count;
    if (need > slot_bindings_.size()) slot_bindings_.resize(std::max(need, 2 * slot_bindings_.size()));
    Binding** slots = slot_bindings_.data() + slot_top_;
    for (uint32_t k = 0; k < fn.slot_count; ++k) slots[k] = nullptr;
    slot_top_ = static_cast<uint32_t>(need);
    frame.loop_base = static_cast<uint32_t>(loops_.size());
    frame.handler_base = static_cast<uint32_t>(handlers_.size());
}

void Vm::push_evaluation(const CompiledCode& code) {
    CallFrame& frame = frames_.emplace_back();
    frame.code = &code;
    frame.kind = CallFrame::Kind::Evaluation;
    frame.operand_base = static_cast<uint32_t>(stack_.size());
    frame.slot_base = slot_top_;
    frame.loop_base = static_cast<uint32_t>(loops_.size());
    frame.handler_base = static_cast<uint32_t>(handlers_.size());
    ++evaluation_depth_;
}

const CompiledStruct* Vm::struct_of(const std::string& type_name) {
    // Calls on one object in a row are the common case.
    if (last_struct_ && last_struct_->name == type_name) return last_struct_;
    const uint32_t si = program_.struct_index(interp_.symbols.find(type_name));
    if (si == kNone) return nullptr;
    last_struct_ = &program_.structs[si];
    return last_struct_;
}

const StructDecl* Vm::struct_decl(const CompiledStruct& s) {
    const size_t k = static_cast<size_t>(&s - program_.structs.data());
    if (!struct_decls_[k]) struct_decls_[k] = interp_.find_struct(s.symbol);
    return struct_decls_[k];
}

const SemaType& Vm::struct_type(const CompiledStruct& s) {
    const size_t k = static_cast<size_t>(&s - program_.structs.data());
    if (!struct_types_[k]) struct_types_[k] = &interp_.keep_type(SemaType::structure(s.name));
    return *struct_types_[k];
}

bool Vm::do_return(CallFrame& f) {
    // Every try of the frame is left; the innermost one with a finally block
    // still to run takes the return over until its AfterFinally.
    while (TryHandler* h = innermost_handler(f)) {
        if (h->has_finally && h->state != HandlerState::Finally) {
            h->state = HandlerState::Finally;
            h->completion = Completion::Return;
            h->exception.reset();
            truncate(f.operand_base + h->operand_depth);
            f.ip = h->finally_ip;
            return true;
        }
        handlers_.pop_back();
    }
    pop_call_frame();
    return true;
}

Value Vm::struct_from_variables(const CompiledStruct& s) const {
    std::vector<std::pair<std::string, Value>> fields;
    fields.reserve(s.fields.size());
    for (const CompiledField& fd : s.fields)
        fields.emplace_back(interp_.symbols.name(fd.name), interp_.read_variable(fd.name));
    return Value::structure(s.name, std::move(fields));
}

void Vm::pop_call_frame() {
    CallFrame& top = frames_.back();
    truncate(top.operand_base);
    slot_top_ = top.slot_base;
    if (loops_.size() > top.loop_base) loops_.resize(top.loop_base);
    if (handlers_.size() > top.handler_base) handlers_.resize(top.handler_base);
    if (top.kind == CallFrame::Kind::Call && top.ref_count == 0 && !top.receiver_back && !top.constructing) {
        // A plain call with nothing to write back: the common case, without
        // moving the frame out.
        Value result = std::move(top.return_value);
        frames_.pop_back();
        interp_.leave_call();
        if (interp_.call_depth > 0) --interp_.call_depth;
        stack_.push_back(std::move(result));
        return;
    }
    CallFrame& f = top;
    Value result = std::move(f.return_value);
    if (f.kind == CallFrame::Kind::Evaluation) {
        frames_.pop_back();
        --evaluation_depth_;
        stack_.push_back(std::move(result));
        return;
    }
    if (f.kind == CallFrame::Kind::Main) {
        frames_.pop_back();
        return;
    }

    // Read in the callee's scope...
    if (f.constructing) {
        // The object is what the field variables hold (an assignment to
        // self.x mirrors into x).
        result = struct_from_variables(*f.constructing->type);
    }
    fields_.clear();
    if (f.receiver_back) {
        // The call's scope closes next: its field variables give up their values.
        for (const CompiledField& fd : f.receiver_back->type->fields) {
            Binding* b = interp_.find_local_binding(fd.name);
            fields_.push_back(b ? std::move(b->value) : interp_.read_variable(fd.name));
        }
    }
    back_.clear();
    for (uint32_t k = 0; k < f.ref_count; ++k) {
        const Symbol caller_var = (*f.ref_args)[k];
        if (caller_var == kNoSymbol) continue;
        // The call's own parameter (never a global of the same name), when
        // its declared type passes it back.
        const Binding* b = interp_.find_local_binding(f.function->params[k].name);
        if (b && passes_back(ByReference::DeclaredType, *b)) back_.emplace_back(caller_var, b->value);
    }
    interp_.leave_call();
    // ...and written in the caller's.
    for (auto& [caller_var, value] : back_) interp_.assign_variable(caller_var, std::move(value));
    back_.clear();
    if (f.receiver_back) {
        if (const StructDecl* decl = struct_decl(*f.receiver_back->type))
            write_back_receiver(interp_, *decl, f.receiver_back->variable, sym_self_, fields_.data(), f.entry,
                                f.entry_layout, FieldMirror::ExistingType);
        fields_.clear();
    }
    frames_.pop_back();
    if (interp_.call_depth > 0) --interp_.call_depth;
    if (!frames_.empty()) stack_.push_back(std::move(result));
}

// ---- parameters ---------------------------------------------------------------------------

Vm::Defaults Vm::fill_defaults(CallFrame& f, const CompiledFunction& fn, uint32_t have, bool skip_self,
                               uint64_t line) {
    // Nothing missing (`self`, usually first, takes no argument).
    const size_t self_first = skip_self && !fn.params.empty() && fn.params[0].is_self ? 1 : 0;
    if (have + self_first >= fn.params.size()) return Defaults::Ready;
    uint32_t position = 0;
    for (const CompiledParam& p : fn.params) {
        if (skip_self && p.is_self) continue;
        if (position++ < have) continue;
        if (p.literal_default) {
            stack_.push_back(*p.literal_default);
        } else if (p.default_block != kNone) {
            // A default that calls its own function would nest for ever.
            if (evaluation_depth_ >= kMaxCallDepth) {
                fail(call_depth_error(line));
                return Defaults::Failed;
            }
            ++f.pending_values;
            push_evaluation(fn.blocks[p.default_block]);
            return Defaults::Evaluating;
        } else {
            stack_.push_back(Value());
        }
        ++f.pending_values;
        ++have;
    }
    return Defaults::Ready;
}

bool Vm::bind_params(const CompiledFunction& fn, Value* values, uint32_t count, uint32_t given, bool skip_self,
                     uint64_t line) {
    uint32_t k = 0;
    for (const CompiledParam& p : fn.params) {
        if (skip_self && p.is_self) continue;
        Value v = k < count ? std::move(values[k]) : Value();
        // A missing argument without a default is Void, unconverted.
        const bool converted = k < given || p.literal_default || p.default_block != kNone;
        ++k;
        if (converted && !already_fits(v, p.type)) {
            Result<Value> r = coerce_to_type(std::move(v), p.type, line);
            if (!r.ok()) {
                interp_.leave_call();
                return fail(r.take_error());
            }
            v = r.take_value();
        }
        interp_.declare(p.name, std::move(v), &p.type);
    }
    return true;
}

// ---- Call -----------------------------------------------------------------------------------

bool Vm::call(const CodeEntry& e) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const Symbol name = in.a;
    const std::string& text = interp_.symbols.name(name);
    if (f.pending_values == 0) {
        switch (callee_kind(name)) {
            case CalleeKind::Cast: {
                std::vector<Value> args = take(f, in.c);
                ++f.ip;
                Result<Value> r = cast_to_type(text, std::move(args), e.line);
                if (!r.ok()) return fail(r.take_error());
                stack_.push_back(r.take_value());
                return true;
            }
            case CalleeKind::ErrorCtor: {
                const size_t base = take_base(f, in.c);
                Value made = error_constructed(text, base < stack_.size() ? &stack_[base] : nullptr);
                truncate(base);
                ++f.ip;
                stack_.push_back(std::move(made));
                return true;
            }
            case CalleeKind::Collection:
                truncate(take_base(f, in.c));
                ++f.ip;
                stack_.push_back(empty_collection(text));
                return true;
            case CalleeKind::Nothing:
                truncate(take_base(f, in.c));
                ++f.ip;
                stack_.push_back(Value());
                return true;
            default: break;
        }
    }
    const uint32_t target = user_callee(name);
    if (target != kNone) {
        if (target & kStructCallee) return construct(program_.structs[target & ~kStructCallee], e);
        return call_function(program_.functions[target], e);
    }
    truncate(take_base(f, in.c));
    ++f.ip;
    stack_.push_back(Value());
    return true;
}

CalleeKind Vm::look_up_callee_kind(Symbol name) {
    if (name >= callee_kinds_.size()) callee_kinds_.resize(std::max<size_t>(interp_.symbols.limit(), name + 1), 0);
    uint8_t& k = callee_kinds_[name];
    if (k == 0) k = static_cast<uint8_t>(classify_callee(interp_, name, interp_.symbols.name(name)).kind) + 1;
    return static_cast<CalleeKind>(k - 1);
}

uint32_t Vm::look_up_user_callee(Symbol name) {
    if (name >= user_callees_.size()) user_callees_.resize(std::max<size_t>(interp_.symbols.limit(), name + 1), kUnresolved);
    uint32_t& t = user_callees_[name];
    if (t == kUnresolved) {
        // A struct wins over a function of the same name.
        if (const uint32_t si = program_.struct_index(name); si != kNone) t = si | kStructCallee;
        else t = program_.function_index(name);
    }
    return t;
}

bool Vm::call_function(const CompiledFunction& fn, const CodeEntry& e) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const uint32_t given = std::min<uint32_t>(in.c, operand_count(f) - f.pending_values);
    if (given + f.pending_values < fn.params.size()) {
        if (const Defaults d = fill_defaults(f, fn, given + f.pending_values, false, e.line); d != Defaults::Ready)
            return d == Defaults::Evaluating;
    }
    const uint32_t count = given + f.pending_values;
    f.pending_values = 0;
    const size_t base = stack_.size() - count;
    ++f.ip;
    if (!depth_ok(e.line)) {
        truncate(base);
        return false;
    }
    const std::vector<Symbol>* refs = in.b != kNone ? &f.code->arg_refs[in.b] : nullptr;
    interp_.enter_call();
    const bool ok = bind_params(fn, stack_.data() + base, count, given, false, e.line);
    truncate(base);
    if (!ok) return false;
    ++interp_.call_depth;
    push_call_frame(fn);
    if (refs) {
        // Only plain-variable arguments can go back; without any, the frame
        // ends the short way.
        const uint32_t n = static_cast<uint32_t>(std::min({fn.params.size(), size_t{given}, refs->size()}));
        uint32_t last = 0;
        for (uint32_t k = 0; k < n; ++k)
            if ((*refs)[k] != kNoSymbol) last = k + 1;
        if (last > 0) {
            CallFrame& callee = frames_.back();
            callee.ref_args = refs;
            callee.ref_count = last;
        }
    }
    return true;
}

bool Vm::construct(const CompiledStruct& s, const CodeEntry& e) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const uint32_t given = std::min<uint32_t>(in.c, operand_count(f) - f.pending_values);
    const uint32_t nfields = static_cast<uint32_t>(s.fields.size());
    // Fields from `first` on take their initialisers (all of them with init).
    const uint32_t first = s.has_init ? 0 : std::min(given, nfields);
    while (first + f.pending_values < nfields) {
        const CompiledField& fd = s.fields[first + f.pending_values];
        if (fd.literal) {
            stack_.push_back(*fd.literal);
        } else if (fd.init_block != kNone) {
            // An initialiser that constructs its own struct would nest for ever.
            if (evaluation_depth_ >= kMaxCallDepth) return fail(call_depth_error(e.line));
            ++f.pending_values;
            push_evaluation(s.blocks[fd.init_block]);
            return true;
        } else {
            stack_.push_back(default_value_for_tag(fd.type));
        }
        ++f.pending_values;
    }
    const CompiledFunction* init =
        s.has_init && s.init_function != kNone ? &program_.functions[s.init_function] : nullptr;
    const uint32_t made = nfields - first;
    if (init) {
        // The init's missing arguments follow the field values.
        const Defaults d = fill_defaults(f, *init, given + f.pending_values - made, true, e.line);
        if (d != Defaults::Ready) return d == Defaults::Evaluating;
    }
    const uint32_t count = given + f.pending_values;
    f.pending_values = 0;
    const size_t base = stack_.size() - count;
    ++f.ip;
    // Field values: the given arguments (without init), then the computed ones.
    std::vector<std::pair<std::string, Value>> fields;
    fields.reserve(nfields);
    for (uint32_t k = 0; k < nfields; ++k) {
        const CompiledField& fd = s.fields[k];
        if (k < first) {
            fields.emplace_back(interp_.symbols.name(fd.name), std::move(stack_[base + k]));
            continue;
        }
        Value v = std::move(stack_[base + given + (k - first)]);
        if (!already_fits(v, fd.type)) {
            Result<Value> r = coerce_to_type(std::move(v), fd.type, e.line);
            v = r.ok() ? r.take_value() : default_value_for_tag(fd.type);
        }
        fields.emplace_back(interp_.symbols.name(fd.name), std::move(v));
    }
    if (!s.has_init || !init) {
        truncate(base);
        stack_.push_back(Value::structure(s.name, std::move(fields)));
        return true;
    }
    if (!depth_ok(e.line)) {
        truncate(base);
        return false;
    }
    // The init's arguments: the given ones, then its defaults after the fields.
    std::vector<Value> args;
    args.reserve(count - made);
    for (uint32_t k = 0; k < given; ++k) args.push_back(std::move(stack_[base + k]));
    for (size_t k = base + given + made; k < stack_.size(); ++k) args.push_back(std::move(stack_[k]));
    truncate(base);
    interp_.enter_call();
    interp_.declare(sym_self_, Value::structure(s.name, fields), &struct_type(s));
    for (uint32_t k = 0; k < nfields; ++k)
        interp_.declare(s.fields[k].name, std::move(fields[k].second), &s.fields[k].type);
    if (!bind_params(*init, args.data(), static_cast<uint32_t>(args.size()), given, true, e.line)) return false;
    ++interp_.call_depth;
    push_call_frame(*init);
    frames_.back().constructing = ConstructorInfo{&s};
    return true;
}

// ---- field loans -----------------------------------------------------------------------------

namespace {

// Which operand of an instruction names a variable, if any.
Symbol variable_operand(const Instruction& in) {
    switch (in.op) {
        case Opcode::Load: case Opcode::Store: case Opcode::IndexSet: case Opcode::IndexSetNested:
        case Opcode::RangeInit: case Opcode::EachInit: case Opcode::ExcSetVal:
            return in.a;
        case Opcode::MemberSet: case Opcode::MethodCall: return in.b;
        default: return kNoSymbol;
    }
}

bool declares(const Instruction& in) {
    return (in.op == Opcode::Store && in.c != kNone) || in.op == Opcode::RangeInit || in.op == Opcode::EachInit ||
           in.op == Opcode::ExcSetVal;
}

bool code_names(const CompiledCode& code, Symbol name) {
    for (const CodeEntry& e : code.entries) {
        if (variable_operand(e.instruction) == name) return true;
        if (e.instruction.op == Opcode::Call && e.instruction.b != kNone)
            for (const Symbol s : code.arg_refs[e.instruction.b])
                if (s == name) return true;
    }
    return false;
}

}  // namespace

// A method call on a plain variable whose record only that variable and the
// receiver hold may lend the record's fields to the field variables (moved,
// not copied, so changing a collection field copies nothing) when nothing can
// read the record before the write-back moves them back, on every way out of
// the call: the method never names `self` (which would hold the record), and
// the variable is one of the caller's own (a call sees only its own scopes and
// the globals), or a global the method neither names nor can reach through
// user code (every call it makes is a library call).
Binding* Vm::field_lender(const CompiledStruct& s, const CompiledFunction& fn, Symbol receiver_var,
                          const Value& receiver) {
    if (receiver_var == kNoSymbol || receiver_var == sym_self_ || receiver.use_count() != 2) return nullptr;
    const StructDecl* decl = struct_decl(s);
    if (!decl || !has_layout(receiver.as_struct(), *decl)) return nullptr;
    const size_t fi = static_cast<size_t>(&fn - program_.functions.data());
    if (names_self_.empty()) names_self_.assign(program_.functions.size(), 0);
    if (names_self_[fi] == 0) names_self_[fi] = code_names(fn.code, sym_self_) ? 2 : 1;
    if (names_self_[fi] == 2) return nullptr;
    if (Binding* b = interp_.find_local_binding(receiver_var)) return b->value.same_payload(receiver) ? b : nullptr;
    Binding* g = interp_.globals.find(receiver_var);
    if (!g || !g->value.same_payload(receiver)) return nullptr;
    // Collection fields must hold collections for their methods to stay library calls.
    const StructVal& sv = receiver.as_struct();
    for (size_t k = 0; k < s.fields.size(); ++k)
        if (is_collection(s.fields[k].type.kind) && !is_collection(sv.fields[k].second)) return nullptr;
    const uint64_t key = (uint64_t{fi} << 32) | receiver_var;
    auto it = global_loans_.find(key);
    if (it == global_loans_.end()) it = global_loans_.emplace(key, leaves_global_alone(s, fn, receiver_var)).first;
    return it->second ? g : nullptr;
}

bool Vm::leaves_global_alone(const CompiledStruct& s, const CompiledFunction& fn, Symbol global) {
    const CompiledCode& code = fn.code;
    if (code_names(code, global)) return false;
    for (const CodeEntry& e : code.entries) {
        const Instruction& in = e.instruction;
        if (in.op == Opcode::Call) {
            const CalleeKind k = callee_kind(in.a);
            if (k == CalleeKind::Struct || k == CalleeKind::Function) return false;
        } else if (in.op == Opcode::MethodCall) {
            // Only a method of a field or parameter declared as a collection
            // (and never redeclared in the body) is surely a library call.
            const Symbol r = in.b;
            if (r == kNoSymbol) return false;
            bool collection = false;
            for (const CompiledField& fd : s.fields) collection = collection || (fd.name == r && is_collection(fd.type.kind));
            for (const CompiledParam& p : fn.params) {
                if (p.name == r) collection = is_collection(p.type.kind);
            }
            if (!collection) return false;
            for (const CodeEntry& d : code.entries)
                if (declares(d.instruction) && variable_operand(d.instruction) == r) return false;
        }
    }
    return true;
}

// ---- NativeCall ------------------------------------------------------------------------------

bool Vm::native_call(const CodeEntry& e) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const uint64_t key = (uint64_t{in.a} << 32) | in.b;
    auto it = module_fns_.find(key);
    if (it == module_fns_.end())
        it = module_fns_
                 .emplace(key, static_cast<uint8_t>(lookup_module_function(interp_.symbols.name(in.a),
                                                                           interp_.symbols.name(in.b))))
                 .first;
    take_into(f, in.c, args_);
    ++f.ip;
    Result<Value> r = interp_.call_module_function_on(static_cast<ModuleFn>(it->second), args_, e.line);
    args_.clear();
    if (!r.ok()) return fail(r.take_error());
    stack_.push_back(r.take_value());
    return true;
}

// ---- MethodCall -------------------------------------------------------------------------------

bool Vm::method_call(const CodeEntry& e) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const uint32_t given = std::min<uint32_t>(in.c, operand_count(f) - f.pending_values);
    const size_t base = stack_.size() - given - f.pending_values;
    // The receiver lies below the arguments.
    if (base <= f.operand_base) {
        // No receiver at all: the call gives Void.
        truncate(base);
        ++f.ip;
        stack_.push_back(Value());
        return true;
    }
    const Value& receiver = stack_[base - 1];
    if (receiver.is(ValueKind::Struct)) {
        const CompiledStruct* s = struct_of(receiver.as_struct().ty);
        const uint32_t mi = s ? s->find_method(in.a) : kNone;
        if (mi == kNone) {
            truncate(base - 1);
            ++f.ip;
            stack_.push_back(Value());
            return true;
        }
        return call_method(*s, program_.functions[mi], e, base);
    }
    args_.assign(std::make_move_iterator(stack_.begin() + static_cast<std::ptrdiff_t>(base)),
                 std::make_move_iterator(stack_.end()));
    truncate(base);
    Value target = std::move(stack_.back());
    stack_.pop_back();
    ++f.ip;
    if (target.is(ValueKind::Error) || !is_collection(target)) {
        args_.clear();
        const bool message = target.is(ValueKind::Error) && in.a == sym_mensaje_;
        stack_.push_back(message ? Value::string(target.as_error().message) : Value());
        return true;
    }
    Binding* holder = in.b != kNoSymbol ? interp_.find_binding_mut(in.b) : nullptr;
    Result<Value> r = call_collection_method(std::move(target), holder, interp_.method_of_symbol(in.a), args_,
                                             e.line, *interp_.out);
    args_.clear();
    if (!r.ok()) return fail(r.take_error());
    stack_.push_back(r.take_value());
    return true;
}

bool Vm::call_method(const CompiledStruct& s, const CompiledFunction& fn, const CodeEntry& e, size_t base) {
    CallFrame& f = frames_.back();
    const Instruction& in = e.instruction;
    const uint32_t given = static_cast<uint32_t>(stack_.size() - base) - f.pending_values;
    // Every argument given (`self` takes none): no defaults to look at.
    const bool all_given = given + f.pending_values + 1 >= fn.params.size() && !fn.params.empty() && fn.params[0].is_self;
    if (!all_given) {
        if (const Defaults d = fill_defaults(f, fn, given + f.pending_values, true, e.line); d != Defaults::Ready)
            return d == Defaults::Evaluating;
    }
    const uint32_t count = given + f.pending_values;
    f.pending_values = 0;
    ++f.ip;
    if (!depth_ok(e.line)) {
        truncate(base - 1);
        return false;
    }
    Value receiver = std::move(stack_[base - 1]);
    // Decided in the caller's view, before the call hides its scopes.
    Binding* lender = field_lender(s, fn, in.b, receiver);
    // A call on `self`: see drop_overwritten_fields (a recursion then holds
    // one copy of the fields, not one per level).
    if (in.b == sym_self_ && !interp_.debug)
        drop_overwritten_fields(s.fields, [this](const CompiledField& fd) { return interp_.find_local_binding(fd.name); });
    Value entry;
    interp_.enter_call();
    if (lender) {
        // The record's fields move into the field variables and come back
        // with the write-back; `self`, which this method never names, is not bound.
        receiver = Value();
        std::vector<std::pair<std::string, Value>>& own = lender->value.struct_mut().fields;
        for (size_t k = 0; k < s.fields.size(); ++k)
            interp_.declare(s.fields[k].name, std::move(own[k].second), &s.fields[k].type);
        // A share of the hollowed record tells the write-back it is the same one.
        entry = lender->value;
    } else {
        const StructVal& sv = receiver.as_struct();
        for (size_t k = 0; k < s.fields.size(); ++k) {
            const CompiledField& fd = s.fields[k];
            const std::string& name = interp_.symbols.name(fd.name);
            const Value* v = k < sv.fields.size() && sv.fields[k].first == name ? &sv.fields[k].second : sv.field(name);
            interp_.declare(fd.name, v ? Value(*v) : Value(), &fd.type);
        }
        interp_.declare(sym_self_, std::move(receiver), &struct_type(s));
    }
    const bool ok = bind_params(fn, stack_.data() + base, count, given, true, e.line);
    truncate(base - 1);
    if (!ok) return false;
    ++interp_.call_depth;
    push_call_frame(fn);
    if (in.b != kNoSymbol) {
        CallFrame& callee = frames_.back();
        callee.receiver_back = ReceiverWriteBack{in.b, &s};
        callee.entry_layout = !entry.is_void();
        callee.entry = std::move(entry);
    }
    return true;
}

}  // namespace tesvo::vm
