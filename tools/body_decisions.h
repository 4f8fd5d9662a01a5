// The decisions of a body: the elements whose BOOL result is one flat AND
// or OR over BOOL operands, each maybe negated, read from the element's own
// line ("[&] { return !r->FAULT_2 && r->SOURCE_OK; }") and checked against
// its code's operator and number of operands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "body_reads.h"

struct BodyOperand {
  std::string field;  // as the body names it ("TON_WARN.Q")
  bool negated = false;
};

struct BodyDecision {
  std::string op;  // "AND" or "OR"
  std::vector<BodyOperand> operands;
};

// The operator and operand count of a decision's element code; false for a
// code that is no decision.
bool decision_code(uint32_t code, std::string& op, unsigned& arity);

// The decision an element's line computes; false with why when the line is
// not one flat op over arity operands.
bool read_decision(const BodyElement& e, const std::string& op, unsigned arity, BodyDecision& out, std::string& why);
