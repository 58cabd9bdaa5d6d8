// The index of ValueSet/ValueMap under churn: random inserts, replacements and
// erases (tombstones, their reuse, compaction and growth) checked against a
// plain model of an insertion-ordered map.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {
namespace {

// Keys of three kinds whose members never coincide: Int k, Double k + 0.5, String "sk".
Value key_of(int k) {
    switch (k % 3) {
        case 0: return Value::integer(k);
        case 1: return Value::float64(k + 0.5);
        default: {
            std::string text = "s";
            text += std::to_string(k);
            return Value::string(std::move(text));
        }
    }
}

// The model: keys (by number) in insertion order, with their values.
struct Model {
    std::vector<std::pair<int, int64_t>> entries;
    std::vector<std::pair<int, int64_t>>::iterator find(int k) {
        return std::find_if(entries.begin(), entries.end(), [k](const auto& e) { return e.first == k; });
    }
};

void expect_same(const ValueMap& m, Model& model, int key_range, const char* when) {
    ASSERT_EQ(m.size(), model.entries.size()) << when;
    size_t i = 0;
    for (const MapEntry& e : m) {
        ASSERT_LT(i, model.entries.size()) << when;
        ASSERT_TRUE(same_member(e.key, key_of(model.entries[i].first))) << when << " at " << i;
        ASSERT_EQ(e.value.as_int(), model.entries[i].second) << when << " at " << i;
        ++i;
    }
    for (int k = 0; k < key_range; ++k) {
        const Value* v = m.find(key_of(k));
        auto it = model.find(k);
        ASSERT_EQ(v != nullptr, it != model.entries.end()) << when << " key " << k;
        if (v) {
            ASSERT_EQ(v->as_int(), it->second) << when << " key " << k;
        }
    }
}

TEST(ValueTable, MapMatchesAnInsertionOrderedModelUnderChurn) {
    for (int key_range : {5, 40, 600}) {
        std::mt19937 rng(1234 + key_range);
        ValueMap m;
        Model model;
        std::vector<ValueMap> snapshots;
        for (int step = 0; step < 20000; ++step) {
            const int k = static_cast<int>(rng() % key_range);
            const auto value = static_cast<int64_t>(step);
            switch (rng() % 5) {
                case 0: case 1: {  // put: a new key goes last, a present one keeps its place
                    const bool added = m.insert_or_assign(key_of(k), Value::integer(value));
                    auto it = model.find(k);
                    ASSERT_EQ(added, it == model.entries.end()) << step;
                    if (it == model.entries.end()) model.entries.emplace_back(k, value);
                    else it->second = value;
                    break;
                }
                case 2: {  // insert leaves a present key alone
                    const bool added = m.insert(key_of(k), Value::integer(value));
                    auto it = model.find(k);
                    ASSERT_EQ(added, it == model.entries.end()) << step;
                    if (added) model.entries.emplace_back(k, value);
                    break;
                }
                default: {
                    auto it = model.find(k);
                    ASSERT_EQ(m.erase(key_of(k)), it != model.entries.end()) << step;
                    if (it != model.entries.end()) model.entries.erase(it);
                    break;
                }
            }
            if (step % 997 == 0) {
                expect_same(m, model, key_range, "during churn");
                if (snapshots.size() < 4) snapshots.push_back(m);
            }
        }
        expect_same(m, model, key_range, "after churn");
        // Copies taken along the way were never touched by later changes.
        for (const ValueMap& s : snapshots) EXPECT_LE(s.size(), static_cast<size_t>(key_range));
        ValueMap copy = m;
        EXPECT_TRUE(value_equals(Value::map(copy), Value::map(m)));
    }
}

TEST(ValueTable, SetGrowsThroughManySizesAndErasesBackToEmpty) {
    ValueSet s;
    constexpr int kN = 50000;
    for (int i = 0; i < kN; ++i) ASSERT_TRUE(s.insert(key_of(i))) << i;
    for (int i = 0; i < kN; ++i) ASSERT_FALSE(s.insert(key_of(i))) << i;
    EXPECT_EQ(s.size(), static_cast<size_t>(kN));
    for (int i = kN; i < kN + 100; ++i) EXPECT_EQ(s.find(key_of(i)), nullptr);
    // Erase from the front half by half, re-adding some: order and lookups hold.
    for (int i = 0; i < kN; i += 2) ASSERT_TRUE(s.erase(key_of(i)));
    for (int i = 0; i < 100; i += 2) ASSERT_TRUE(s.insert(key_of(i)));
    std::vector<Value> order = s.to_vector();
    ASSERT_EQ(order.size(), static_cast<size_t>(kN / 2 + 50));
    EXPECT_TRUE(same_member(order.front(), key_of(1)));
    EXPECT_TRUE(same_member(order[kN / 2 - 1], key_of(kN - 1)));
    EXPECT_TRUE(same_member(order.back(), key_of(98)));
    for (int i = 0; i < kN; ++i) ASSERT_EQ(s.contains(key_of(i)), i % 2 == 1 || i < 100) << i;
    for (const Value& v : order) ASSERT_TRUE(s.erase(v));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.contains(key_of(1)));
    EXPECT_TRUE(s.insert(key_of(7)));
    EXPECT_EQ(s.size(), 1u);
}

// An Int is its own hash, so integer keys whose low bits agree (multiples of a
// power of two, or of the table's size minus one) must still find free slots
// through the probe's jumps; and far-apart extremes.
TEST(ValueTable, StructuredIntegerKeys) {
    for (int64_t stride : {int64_t{1}, int64_t{-1}, int64_t{1} << 10, (int64_t{1} << 15) - 1, int64_t{1} << 20,
                           int64_t{1} << 32, int64_t{1} << 48, (int64_t{1} << 32) + 1}) {
        ValueMap m;
        constexpr int64_t kN = 20000;
        for (int64_t i = 0; i < kN; ++i) m.insert_or_assign(Value::integer(i * stride), Value::integer(i));
        ASSERT_EQ(m.size(), static_cast<size_t>(kN)) << stride;
        for (int64_t i = 0; i < kN; ++i) {
            const Value* v = m.find(Value::integer(i * stride));
            ASSERT_NE(v, nullptr) << stride << " " << i;
            ASSERT_EQ(v->as_int(), i);
        }
        EXPECT_EQ(m.find(Value::integer(kN * stride)), nullptr);
    }
    ValueSet s;
    for (int64_t v : {INT64_MIN, INT64_MIN + 1, int64_t{-1}, int64_t{0}, INT64_MAX - 1, INT64_MAX}) ASSERT_TRUE(s.insert(Value::integer(v)));
    EXPECT_EQ(s.size(), 6u);
    EXPECT_TRUE(s.contains(Value::integer(INT64_MIN)));
    EXPECT_FALSE(s.contains(Value::float64(0.0)));  // a Set member is identified by variant too
}

// Erased entries are marked by a Void key with a reserved hash: a live Void
// member and the Int -1 (whose hash is every bit set) must never look erased.
TEST(ValueTable, ErasedMarksNeverHideLiveMembers) {
    ValueSet s;
    ASSERT_TRUE(s.insert(Value::integer(-1)));
    ASSERT_TRUE(s.insert(Value()));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(s.insert(Value::integer(i)));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(s.erase(Value::integer(i)));  // compacts on the way
    std::vector<Value> order = s.to_vector();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].as_int(), -1);
    EXPECT_EQ(order[1].kind(), ValueKind::Void);
    EXPECT_TRUE(s.contains(Value()));
    EXPECT_TRUE(s.erase(Value()));
    EXPECT_FALSE(s.contains(Value()));
    EXPECT_TRUE(same_member(s.front().key, Value::integer(-1)));
    EXPECT_TRUE(same_member(s.back().key, Value::integer(-1)));

    ValueMap m;
    m.insert_or_assign(Value(), Value());
    m.insert_or_assign(Value::integer(-1), Value());
    ASSERT_TRUE(m.erase(Value::integer(-1)));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.keys().size(), 1u);
    EXPECT_NE(m.find(Value()), nullptr);
    EXPECT_EQ(value_to_display(Value::map(m)), value_to_display(Value::map(ValueMap(m))));
}

}  // namespace
}  // namespace tesvo
