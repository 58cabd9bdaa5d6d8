// Expression nodes from the node pool: freed slots are reused without
// disturbing live nodes, and a node made on one thread may be freed on
// another (the way tesvoc hands its trees from the front end to the run).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tesvo_ast/ast.hpp"

namespace tesvo {
namespace {

ExprPtr named(const std::string& name) { return ExprPtr(Expr(Expr::Var{name, Span{1, 1, 1}})); }

std::string name_of(const ExprPtr& e) { return e->as<Expr::Var>().name; }

TEST(NodePool, FreedSlotsAreReusedAndLiveNodesKeepTheirValues) {
    std::vector<ExprPtr> live;
    for (int i = 0; i < 10000; ++i) live.push_back(named("nodo_de_nombre_largo_" + std::to_string(i)));
    // Free every other node, then make as many again: they land in the
    // freed slots and must not touch the nodes still held.
    for (size_t i = 0; i < live.size(); i += 2) live[i] = ExprPtr();
    for (size_t i = 0; i < live.size(); i += 2) live[i] = named("otro_" + std::to_string(i));
    for (size_t i = 0; i < live.size(); ++i) {
        const std::string want = i % 2 == 0 ? "otro_" + std::to_string(i)
                                            : "nodo_de_nombre_largo_" + std::to_string(i);
        ASSERT_EQ(name_of(live[i]), want);
    }
}

TEST(NodePool, NodesMadeOnOneThreadAreFreedOnAnother) {
    std::vector<ExprPtr> made;
    std::thread maker([&] {
        for (int i = 0; i < 5000; ++i) made.push_back(named("hilo_" + std::to_string(i)));
    });
    maker.join();
    std::thread freer([&] {
        made.resize(2500);
        // Nodes made here take the slots just freed on this thread.
        for (int i = 0; i < 2500; ++i) made.push_back(named("nuevo_" + std::to_string(i)));
    });
    freer.join();
    ASSERT_EQ(made.size(), 5000u);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(name_of(made[static_cast<size_t>(i)]), "hilo_" + std::to_string(i));
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(name_of(made[static_cast<size_t>(2500 + i)]), "nuevo_" + std::to_string(i));
    // A deep copy allocates its own nodes.
    ExprPtr copy = made[10];
    EXPECT_NE(copy.get(), made[10].get());
    EXPECT_EQ(name_of(copy), "hilo_10");
}

}  // namespace
}  // namespace tesvo
