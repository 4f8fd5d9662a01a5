// The four call patterns of an instrumented body. A body is one line per
// element:
//
//   const Frame frame{e, Code::Z_FS06_AI_R, r};
//   op<Code::LT_INT>(e, r->UNDER, [&] { return r->RAW < r->RAW_MIN; });
//   r->LOW_OK = r->LOW_OK_INT;                       // output copy: no report
//   timer(e, r->TON_WARN, r->WARN_DIFF, r->DIFF_TIME);
//
// Each helper owns the order of its reports; the operation's lambda runs only
// after the kind-6 report, so a debugger halted there sees, and may change,
// exactly the operands the element is about to read.
#pragma once

#include <type_traits>

#include "debug/gate.h"
#include "qv32/runtime_functions.h"
#include "runtime/ton.h"
#include "runtime/types.h"

namespace qv {

// Stores an element's result in its field: BOOL results as 0 or 1, REAL
// results as float (one rounding) or as a chosen bit pattern.
QV_INLINE void store(Bool& field, bool value) { field.raw = value ? 1 : 0; }
QV_INLINE void store(Real& field, float value) { field = real(value); }
QV_INLINE void store(Real& field, Real value) { field = value; }
QV_INLINE void store(Usint& field, unsigned value) { field.v = static_cast<uint8_t>(value); }
template <class I, class V>
  requires std::is_integral_v<I> && std::is_integral_v<V>
QV_INLINE void store(I& field, V value) { field = static_cast<I>(value); }

// A function's own entry report (kind 6) and, when it goes out of scope, its
// final Exit.
class Frame {
 public:
  QV_INLINE Frame(EpdbEntry* e, Code code, const void* record) : e_(e) { enter(e, code, record, Kind::Execute); }
  QV_INLINE ~Frame() { leave(e_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  EpdbEntry* e_;
};

// An operation element: reached, executed, result stored, left.
template <Code C, class Field, class Operation>
QV_INLINE void op(EpdbEntry* e, Field& result, Operation&& operation) {
  enter(e, C, &result, Kind::Reach);
  enter(e, C, &result, Kind::Execute);
  store(result, operation());
  leave(e);
}

// A timer element: IN and PT are written after the kind-6 report, then the
// runtime evaluates the timer.
QV_INLINE void timer(EpdbEntry* e, Ton& ton, const Bool& in, const Time& pt) {
  enter(e, Code::TON, &ton, Kind::Reach);
  enter(e, Code::TON, &ton, Kind::Execute);
  ton.IN = in;
  ton.PT = pt;
  QV_fv_TON(&ton);
  leave(e);
}

// What a block call needs to know of a block: its type code and function.
template <class Record>
struct Block;

// A block call: reached (kind 1), ENO := TRUE, inputs in record order, call.
// The called function's own entry and final Exit complete the bracket.
template <class Record, class Inputs>
QV_INLINE void call(EpdbEntry* e, Record& record, Inputs&& inputs) {
  enter(e, Block<Record>::code, &record, Kind::Reach);
  record.ENO = kTrue;
  inputs(record);
  Block<Record>::function(&record, e);
}

// REAL division with the zero-divisor check: +0.0 and -0.0 report error 140
// and give 0.0; every other divisor, NaN included, is divided.
QV_INLINE float checked_div(float dividend, float divisor) {
  if (divisor == 0.0f) {
    QVoos_setCEPErrorInfo(QV_ERROR_DIV_BY_ZERO, 0);
    return 0.0f;
  }
  return dividend / divisor;
}

// IEEE absolute value: clears the sign bit, so ABS(-0.0) is +0.0 and a NaN
// keeps its payload.
QV_INLINE Real abs_real(Real r) { return Real{r.bits & 0x7FFF'FFFFu}; }

// An output copy of a negated BOOL result.
QV_INLINE Bool negated(Bool b) { return Bool{static_cast<uint8_t>(b ? 0 : 1)}; }

// The status part of a SEL on BYTE: the bit when the condition holds, else 0.
QV_INLINE Byte bit_if(bool condition, Byte bit) { return condition ? bit : Byte{0}; }

}  // namespace qv
