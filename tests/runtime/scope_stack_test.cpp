// The scope stack on its own, as an executor without the interpreter uses
// it: block scopes of the current call and the call boundaries.
#include <gtest/gtest.h>

#include "tesvo_runtime/scopes.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

Value I(int64_t v) { return Value::integer(v); }

TEST(ScopeStack, BlockScopesHideAndRestore) {
    ScopeStack st;
    EXPECT_FALSE(st.has_open_scope());
    st.push();
    st.put_innermost(1).value = I(1);
    st.push();
    EXPECT_EQ(st.find_visible(1)->value.as_int(), 1) << "outer blocks of the same call are visible";
    st.put_innermost(1).value = I(2);  // hides the outer one
    EXPECT_EQ(&st.put_innermost(1), st.find_visible(1)) << "same scope: the binding is replaced, not added";
    EXPECT_EQ(st.back().size(), 1u);
    EXPECT_EQ(st.find_visible(1)->value.as_int(), 2);
    st.pop();
    EXPECT_EQ(st.find_visible(1)->value.as_int(), 1);
    EXPECT_EQ(st.open_scope_count(), 1u);
    st.pop();
    st.pop();  // nothing open: nothing happens
    EXPECT_TRUE(st.empty());
    EXPECT_EQ(st.find_visible(1), nullptr);
}

TEST(ScopeStack, CallBoundaryHidesTheCallersBindings) {
    ScopeStack st;
    st.push();
    st.put_innermost(1).value = I(10);
    st.enter_call();
    EXPECT_EQ(st.active_calls(), 1u);
    EXPECT_EQ(st.open_scope_count(), 1u) << "the call's own scope";
    EXPECT_EQ(st.find_visible(1), nullptr) << "a caller's local leaked into the call";
    st.put_innermost(1).value = I(20);
    st.push();
    st.put_innermost(2).value = I(30);
    st.pop();
    st.pop();
    st.pop();  // never the caller's scope
    EXPECT_FALSE(st.has_open_scope());
    EXPECT_EQ(st.size(), 1u);
    st.push();  // the call opens another block: closed by leave_call
    st.enter_call();
    st.leave_call();
    st.leave_call();
    EXPECT_EQ(st.active_calls(), 0u);
    EXPECT_EQ(st.size(), 1u);
    EXPECT_EQ(st.find_visible(1)->value.as_int(), 10);
    EXPECT_EQ(st.find_visible(2), nullptr);
    st.leave_call();  // without a call: nothing happens
    EXPECT_EQ(st.size(), 1u);
}

TEST(ScopeStack, ManyBindingsAcrossStorageBlocks) {
    ScopeStack st;
    st.push();
    constexpr Symbol kNames = 1000;
    for (Symbol s = 1; s <= kNames; ++s) st.put_innermost(s).value = I(s);
    Binding* first = st.find_visible(1);
    st.enter_call();
    for (Symbol s = 1; s <= kNames; ++s) st.put_innermost(s).value = I(-int64_t(s));
    EXPECT_EQ(st.find_visible(kNames)->value.as_int(), -int64_t(kNames));
    st.leave_call();
    EXPECT_EQ(st.find_visible(1), first) << "a binding moved while its scope was open";
    size_t n = 0;
    st.for_each([&](Symbol s, const Binding& b) { n += b.value.as_int() == int64_t(s); });
    EXPECT_EQ(n, kNames);
}

}  // namespace
}  // namespace tesvo
