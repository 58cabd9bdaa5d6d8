// The bytecode compiler's expressions. The tree is walked with an explicit
// task stack rather than host recursion: an operator chain of a million terms
// is a million levels deep on its left side.
#include <cstdint>
#include <vector>

#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_vm/bytecode.hpp"
#include "tesvo_vm/vm_values.hpp"

namespace tesvo {

namespace {

// Turns one expression tree into bytecode in which operands come before the instruction that uses
// them. Visiting a node either emits a leaf at once or schedules its operands with a closing step
// beneath them, so the last task pushed is the first to run. Short-circuit operators and ternaries
// also schedule middle steps that emit forward jumps; those jumps wait on a second stack until
// their destination is reached. Instructions, constants, names and argument lists all go into the
// shared CompileState.
enum class Step : uint8_t {
    Visit,      // emit the code of an expression
    Finish,     // emit what an expression emits after its operands
    ShortMid,   // && / ||: the conditional jump after the left operand
    TernThen,   // ternary: the jump to the else branch after the condition
    TernElse,   // ternary: the jump past the else branch after the then branch
    Text,       // interpolated string: a text part
    Interp,     // interpolated string: ToString after an interpolated part
};

// Holds a borrowed pointer, so the tree must stay in place until run returns. The step alone tells
// run which type to cast node back to.
struct Task {
    Step step;
    const void* node;  // an Expr, or an FStringPart for Text
    uint32_t line;     // Text and Interp: the interpolated string's line
};

uint64_t line_of(const Expr& e) { return e.span().line; }

bool is_var(const Expr& e) { return e.is<Expr::Var>(); }

// `math.E` and `math.PI` are compiled as their values.
const double* math_constant(const Expr::Member& m) {
    // Static storage lets the caller hold the returned pointer; null means the member is not a
    // constant.
    static const double e = kMathE;
    static const double pi = kMathPI;
    const auto* base = m.target ? m.target->get_if<Expr::Var>() : nullptr;
    if (!base || base->name != "math") return nullptr;
    if (m.member == "E") return &e;
    if (m.member == "PI") return &pi;
    return nullptr;
}

class ExprCompiler {
public:
    explicit ExprCompiler(CompileState& s) : s_(s) {}

    // For a + b, Visit pushes Finish, Visit b and Visit a. They pop in the opposite order, giving
    // Load a, Load b, Op.
    void run(const Expr& root) {
        tasks_.push_back(Task{Step::Visit, &root, 0});
        while (!tasks_.empty()) {
            // Copied, not referenced: the step may push tasks, which can reallocate the vector.
            const Task t = tasks_.back();
            tasks_.pop_back();
            switch (t.step) {
                case Step::Visit: visit(*static_cast<const Expr*>(t.node)); break;
                case Step::Finish: finish(*static_cast<const Expr*>(t.node)); break;
                case Step::ShortMid: short_mid(*static_cast<const Expr*>(t.node)); break;
                case Step::TernThen: pending_.push_back(s_.emit(Opcode::JumpIfFalse, line_of(expr(t)))); break;
                // The jump over the else branch must be emitted before the condition's jump is
                // patched, so that a false condition lands after it. With one instruction per
                // operand, the condition is at 0, JumpIfFalse at 1, then at 2, Jump at 3 and else
                // at 4: the first jump gets 4 - 1 = 3 and the second, patched by finish, 5 - 3 =
                // 2.
                case Step::TernElse: {
                    const uint32_t to_else = pop_pending();
                    pending_.push_back(s_.emit(Opcode::Jump, line_of(expr(t))));
                    patch_here(to_else);
                    break;
                }
                case Step::Text: {
                    const auto* part = static_cast<const FStringPart*>(t.node);
                    s_.emit(Opcode::Push, t.line, s_.constant(Value::string(part->text)));
                    break;
                }
                case Step::Interp: s_.emit(Opcode::ToString, t.line); break;
            }
        }
    }

private:
    static const Expr& expr(const Task& t) { return *static_cast<const Expr*>(t.node); }

    void push(Step step, const Expr& e) { tasks_.push_back(Task{step, &e, 0}); }
    // Pushed from last to first so that the first argument is evaluated first. The loop test also
    // copes with an empty list, as the index is compared before it is decremented.
    void push_args(const std::vector<Expr>& args) {
        for (size_t i = args.size(); i-- > 0;) push(Step::Visit, args[i]);
    }
    // Needs an earlier unmatched jump. Nested expressions close their own jumps before the outer
    // one resumes, so the top entry belongs to the node being handled.
    uint32_t pop_pending() {
        const uint32_t j = pending_.back();
        pending_.pop_back();
        return j;
    }
    // Distances count from the jump itself. Both positions are widened to signed before
    // subtracting, so the result cannot wrap as unsigned.
    void patch_here(uint32_t site) {
        patch_jump(*s_.code, site, static_cast<int64_t>(s_.here()) - static_cast<int64_t>(site));
    }

    // Whatever is pushed here must agree with what finish expects for the same node: the operand
    // counts and the pending jumps.
    void visit(const Expr& e) {
        const uint64_t line = line_of(e);
        if (std::optional<Value> v = scalar_literal(e)) {
            s_.emit(Opcode::Push, line, s_.constant(std::move(*v)));
            return;
        }
        if (const auto* var = e.get_if<Expr::Var>()) {
            s_.emit(Opcode::Load, line, s_.name(var->name));
            return;
        }
        if (const auto* u = e.get_if<Expr::Unary>()) {
            push(Step::Finish, e);
            if (u->operand) push(Step::Visit, *u->operand);
        } else if (const auto* b = e.get_if<Expr::Binary>()) {
            // Read these pushes from the bottom up: left, the conditional jump for && and ||,
            // right, then Finish.
            push(Step::Finish, e);
            push(Step::Visit, *b->right);
            if (b->op == BinaryOp::And || b->op == BinaryOp::Or) push(Step::ShortMid, e);
            push(Step::Visit, *b->left);
        } else if (const auto* t = e.get_if<Expr::Ternary>()) {
            push(Step::Finish, e);
            push(Step::Visit, *t->els);
            push(Step::TernElse, e);
            push(Step::Visit, *t->then);
            push(Step::TernThen, e);
            push(Step::Visit, *t->cond);
        } else if (const auto* g = e.get_if<Expr::Group>()) {
            // Parentheses need no Finish, since the inner expression's value is the result.
            if (g->inner) push(Step::Visit, *g->inner);
        } else if (const auto* in = e.get_if<Expr::InputCall>()) {
            push(Step::Finish, e);
            if (in->input.prompt) push(Step::Visit, *in->input.prompt);
        } else if (const auto* f = e.get_if<Expr::FString>()) {
            push(Step::Finish, e);
            const auto fline = static_cast<uint32_t>(line);
            // Each part yields exactly one value, a text constant or an interpolation followed by
            // ToString, which is why finish can pass parts.size() as the join count.
            for (size_t i = f->parts.size(); i-- > 0;) {
                const FStringPart& part = f->parts[i];
                if (part.is_interp && part.expr) {
                    tasks_.push_back(Task{Step::Interp, &e, fline});
                    push(Step::Visit, *part.expr);
                } else {
                    tasks_.push_back(Task{Step::Text, &part, fline});
                }
            }
        } else if (const auto* c = e.get_if<Expr::Call>()) {
            push(Step::Finish, e);
            push_args(c->args);
            // Pushed after the arguments, so a receiver or computed callee is evaluated before
            // them. A plain name or a native module puts nothing ahead of the arguments;
            // finish_call encodes it in the instruction.
            if (c->callee && !is_var(*c->callee)) {
                if (const auto* m = c->callee->get_if<Expr::Member>()) {
                    const auto* base = m->target ? m->target->get_if<Expr::Var>() : nullptr;
                    if (!(base && is_native_module(base->name)) && m->target) push(Step::Visit, *m->target);
                } else {
                    push(Step::Visit, *c->callee);
                }
            }
        } else if (const auto* m = e.get_if<Expr::Member>()) {
            // Returns before Finish is scheduled, otherwise a MemberGet would follow the constant.
            if (const double* k = math_constant(*m)) {
                s_.emit(Opcode::Push, line, s_.constant(Value::float64(*k)));
                return;
            }
            push(Step::Finish, e);
            if (m->target) push(Step::Visit, *m->target);
        } else if (const auto* ix = e.get_if<Expr::Index>()) {
            push(Step::Finish, e);
            push(Step::Visit, *ix->index);
            push(Step::Visit, *ix->target);
        } else if (const auto* lit = e.get_if<Expr::CollectionLit>()) {
            push(Step::Finish, e);
            if (!lit->entries.empty()) {
                // Each value is pushed before its key, and entries from last to first, so two
                // entries run as key 0, value 0, key 1, value 1.
                for (size_t i = lit->entries.size(); i-- > 0;) {
                    push(Step::Visit, lit->entries[i].second);
                    push(Step::Visit, lit->entries[i].first);
                }
            } else {
                push_args(lit->items);
            }
        }
    }

    // Jumps when the left operand already decides the result: false for &&, true for ||. The
    // jump's target is the constant that finish emits.
    void short_mid(const Expr& e) {
        const bool is_and = e.as<Expr::Binary>().op == BinaryOp::And;
        pending_.push_back(s_.emit(is_and ? Opcode::JumpIfFalse : Opcode::JumpIfTrue, line_of(e)));
    }

    static uint32_t count(size_t n) { return static_cast<uint32_t>(n); }

    void finish(const Expr& e) {
        const uint64_t line = line_of(e);
        if (const auto* u = e.get_if<Expr::Unary>()) {
            s_.emit(u->op == UnaryOp::Neg ? Opcode::Neg : Opcode::Not, line);
        } else if (const auto* b = e.get_if<Expr::Binary>()) {
            if (b->op != BinaryOp::And && b->op != BinaryOp::Or) {
                s_.emit(Opcode::Op, line, 0, 0, 0, static_cast<uint8_t>(b->op));
                return;
            }
            // a; JumpIf -> [k]; b; Jump -> [e]; [k] Push Bool; [e]
            const uint32_t to_constant = pop_pending();
            // This jump keeps the right operand's value as the result by skipping the constant.
            // For a && b with single-instruction operands, JumpIfFalse at 1 goes to the Push at 4
            // (distance 3), and this Jump at 3 goes to 5 (distance 2). The constant is false for
            // && and true for ||.
            const uint32_t to_end = s_.emit(Opcode::Jump, line);
            patch_here(to_constant);
            s_.emit(Opcode::Push, line, s_.constant(Value::boolean(b->op == BinaryOp::Or)));
            patch_here(to_end);
        } else if (e.is<Expr::Ternary>()) {
            // Resolves the jump left by TernElse; the condition's jump was already patched there.
            patch_here(pop_pending());
        } else if (const auto* in = e.get_if<Expr::InputCall>()) {
            s_.emit(Opcode::InputExpr, line, 0, 0, 0, in->input.prompt ? 1 : 0);
        } else if (const auto* f = e.get_if<Expr::FString>()) {
            s_.emit(Opcode::BuildStringJoin, line, count(f->parts.size()));
        } else if (const auto* c = e.get_if<Expr::Call>()) {
            finish_call(*c, line);
        } else if (const auto* m = e.get_if<Expr::Member>()) {
            s_.emit(Opcode::MemberGet, line, s_.name(m->member));
        } else if (e.is<Expr::Index>()) {
            s_.emit(Opcode::IndexGet, line);
        } else if (const auto* lit = e.get_if<Expr::CollectionLit>()) {
            // Entries decide first. Without them, is_map selects a set over a vector, even when
            // there are no items.
            if (!lit->entries.empty()) s_.emit(Opcode::BuildMap, line, count(lit->entries.size()));
            else s_.emit(lit->is_map ? Opcode::BuildSet : Opcode::BuildVector, line, count(lit->items.size()));
        }
    }

    void finish_call(const Expr::Call& c, uint64_t line) {
        const uint32_t nargs = count(c.args.size());
        if (c.callee) {
            if (const auto* v = c.callee->get_if<Expr::Var>()) {
                std::vector<Symbol> refs;
                refs.reserve(c.args.size());
                // One slot per argument, in order, so positions match the values: f(x, y + 1)
                // records x and kNoSymbol.
                for (const Expr& a : c.args) {
                    const auto* av = a.get_if<Expr::Var>();
                    refs.push_back(av ? s_.name(av->name) : kNoSymbol);
                }
                // Taken before the push, so it is the new list's own index: 2 when two lists
                // already exist.
                const auto refs_index = count(s_.code->arg_refs.size());
                s_.code->arg_refs.push_back(std::move(refs));
                s_.emit(Opcode::Call, line, s_.name(v->name), refs_index, nargs);
                return;
            }
            if (const auto* m = c.callee->get_if<Expr::Member>()) {
                const auto* base = m->target ? m->target->get_if<Expr::Var>() : nullptr;
                const Symbol method = s_.name(m->member);
                if (base && is_native_module(base->name)) {
                    s_.emit(Opcode::NativeCall, line, s_.name(base->name), method, nargs);
                } else {
                    // The receiver's variable name goes along with its value; any other receiver
                    // expression passes kNoSymbol.
                    s_.emit(Opcode::MethodCall, line, method, base ? s_.name(base->name) : kNoSymbol, nargs);
                }
                return;
            }
        }
        // The callee's value was emitted ahead of the arguments, so only their number is needed
        // here.
        s_.emit(Opcode::DynamicCall, line, 0, 0, nargs);
    }

    CompileState& s_;
    std::vector<Task> tasks_;
    std::vector<uint32_t> pending_;  // jumps waiting for their destination
};

}  // namespace

// A fresh compiler for each call starts with both stacks empty; only the CompileState carries
// over.
void compile_expr(CompileState& state, const Expr& expr) { ExprCompiler(state).run(expr); }

}  // namespace tesvo
