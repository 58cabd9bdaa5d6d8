// The one list of the virtual machine's opcodes, in their fixed order (the
// opcode number is the position). Every other table of opcodes (the enum, the
// names of the text forms, the dispatch cases) is generated from it, so they
// cannot disagree.
#pragma once
#include <cstddef>
#include <cstdint>

// X(name): one entry per opcode, in opcode order.
#define TESVO_OPCODE_LIST(X) \
    X(Push)                  \
    X(Pop)                   \
    X(Dup)                   \
    X(Load)                  \
    X(Store)                 \
    X(Op)                    \
    X(Neg)                   \
    X(Not)                   \
    X(ToString)              \
    X(ValuesEq)              \
    X(ValueInRange)          \
    X(BuildStringJoin)       \
    X(Throw)                 \
    X(Jump)                  \
    X(JumpIfFalse)           \
    X(JumpIfTrue)            \
    X(Break)                 \
    X(Continue)              \
    X(Out)                   \
    X(InputExpr)             \
    X(MemberGet)             \
    X(MemberSet)             \
    X(IndexGet)              \
    X(IndexSet)              \
    X(IndexSetNested)        \
    X(BuildVector)           \
    X(BuildSet)              \
    X(BuildMap)              \
    X(Call)                  \
    X(NativeCall)            \
    X(MethodCall)            \
    X(DynamicCall)           \
    X(Return)                \
    X(RangeInit)             \
    X(RangeStep)             \
    X(RangeCheck)            \
    X(EachInit)              \
    X(EachCheck)             \
    X(EachStep)              \
    X(LoopEnd)               \
    X(TryStart)              \
    X(TryNormal)             \
    X(ExcPush)               \
    X(ExcMatch)              \
    X(ExcSetVal)             \
    X(ExcDrop)               \
    X(ExcRaise)              \
    X(AfterFinally)          \
    X(TryEnd)                \
    X(Nop)

// `case Opcode::Name:` for one opcode of the dispatch switch, written as
//   TESVO_OPCODE_CASE(Push) { ... }
#define TESVO_OPCODE_CASE(name) case ::tesvo::Opcode::name:

namespace tesvo {

enum class Opcode : uint8_t {
#define TESVO_OPCODE_ENUM_ENTRY(name) name,
    TESVO_OPCODE_LIST(TESVO_OPCODE_ENUM_ENTRY)
#undef TESVO_OPCODE_ENUM_ENTRY
};

inline constexpr size_t kOpcodeCount = 0
#define TESVO_OPCODE_COUNT_ONE(name) +1
    TESVO_OPCODE_LIST(TESVO_OPCODE_COUNT_ONE)
#undef TESVO_OPCODE_COUNT_ONE
    ;
static_assert(kOpcodeCount == 50, "the instruction set has exactly 50 opcodes");
static_assert(static_cast<size_t>(Opcode::Nop) + 1 == kOpcodeCount, "Nop is the last opcode");

// The opcode's name as the text forms and the structural text show it.
inline constexpr const char* kOpcodeNames[kOpcodeCount] = {
#define TESVO_OPCODE_NAME_ENTRY(name) #name,
    TESVO_OPCODE_LIST(TESVO_OPCODE_NAME_ENTRY)
#undef TESVO_OPCODE_NAME_ENTRY
};

constexpr const char* opcode_name(Opcode op) {
    const auto i = static_cast<size_t>(op);
    return i < kOpcodeCount ? kOpcodeNames[i] : "?";
}

}  // namespace tesvo
