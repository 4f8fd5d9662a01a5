// Conditions of expect, wait and hold: comparisons of a variable with a
// value or with another variable, joined by "and" and "or" ("and" binds
// tighter: "a and b or c" is "(a and b) or c").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "values.h"
#include "variable_map.h"

namespace qvsim {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Bits };

// a OP b for the ordering operators; "bits" is no ordering and never holds here.
template <class T>
bool compare(Op op, T a, T b) {
  switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    case Op::Bits: break;
  }
  return false;
}

struct Comparison {
  const Variable* var = nullptr;
  Op op = Op::Eq;
  Value value;                     // the operand when it is a value
  const Variable* other = nullptr;  // the operand when it is a variable
  std::optional<double> tolerance;  // REAL: in its own units; TIME: in ticks
  std::string text;                 // as written
};

struct Condition {
  std::vector<std::vector<Comparison>> any;  // OR over ANDs
  std::string text;                          // as written
  std::vector<const Variable*> variables() const;
};

// Reads a variable of the running module.
using Reader = std::function<Value(const Variable&)>;

// Comparisons mean what they mean in the program: a REAL ordering with a
// NaN is FALSE; "== nan" and "!= nan" test for NaN; equal values (equal
// infinities too) are within any tolerance; TIME compares its ticks exactly;
// a BOOL compares its truth (any non-zero byte is TRUE), "bits" its byte.
bool holds(const Comparison& c, const Reader& read);
bool holds(const Condition& c, const Reader& read);

// Parses words[first, last) as a condition; on failure says why in error.
// An operator needs no spaces around it: "A==1" reads as "A == 1".
std::optional<Condition> parse_condition(const std::vector<std::string>& words, size_t first, size_t last,
                                         const VariableMap& map, std::string& error);

}  // namespace qvsim
