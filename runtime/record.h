// One list of rows declares a record: its members, a compile-time check of
// every offset and of the size, and the field table from which the build
// writes the host's variable map.
//
//   #define QV_AI_R_FIELDS(X, S)  X(S, 0x00, Int, RAW)  X(S, 0x02, Bool, CH_ERR) ...
//   QV_RECORD(AiR, 112, QV_AI_R_FIELDS)
#pragma once

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <type_traits>

#include "runtime/types.h"

namespace qv {

enum class Type : uint8_t { Bool, Byte, Usint, Int, Uint, Dint, Real, Time, Pad, Record };

struct RecordInfo;

struct FieldInfo {
  const char* name;
  uint32_t offset;
  uint32_t size;
  Type type;
  const RecordInfo* record;  // the nested record for Type::Record, else null
};

struct RecordInfo {
  const char* name;
  uint32_t size;
  const FieldInfo* fields;
  uint32_t count;
};

template <class T> constexpr Type type_of() = delete;
template <> constexpr Type type_of<Bool>() { return Type::Bool; }
template <> constexpr Type type_of<Byte>() { return Type::Byte; }
template <> constexpr Type type_of<Usint>() { return Type::Usint; }
template <> constexpr Type type_of<Int>() { return Type::Int; }
template <> constexpr Type type_of<Uint>() { return Type::Uint; }
template <> constexpr Type type_of<Dint>() { return Type::Dint; }
template <> constexpr Type type_of<Real>() { return Type::Real; }
template <> constexpr Type type_of<Time>() { return Type::Time; }

template <class T> struct IsPad : std::false_type {};
template <unsigned N> struct IsPad<Pad<N>> : std::true_type {};

// Records answer record_info(const T*) through argument-dependent lookup.
template <class T>
concept IsRecord = requires(const T* p) { { record_info(p) } -> std::same_as<const RecordInfo*>; };

template <class T>
constexpr FieldInfo field(const char* name, uint32_t offset) {
  if constexpr (IsPad<T>::value) {
    return {name, offset, sizeof(T), Type::Pad, nullptr};
  } else if constexpr (IsRecord<T>) {
    return {name, offset, sizeof(T), Type::Record, record_info(static_cast<const T*>(nullptr))};
  } else {
    return {name, offset, sizeof(T), type_of<T>(), nullptr};
  }
}

}  // namespace qv

#define QV_RECORD_MEMBER(S, off, T, name) T name;
#define QV_RECORD_CHECK(S, off, T, name) \
  static_assert(offsetof(S, name) == (off), #S "." #name " is not at offset " #off);
#define QV_RECORD_ROW(S, off, T, name) ::qv::field<T>(#name, off),

#define QV_RECORD(S, SIZE, FIELDS)                                                        \
  struct S {                                                                              \
    FIELDS(QV_RECORD_MEMBER, S)                                                           \
  };                                                                                      \
  FIELDS(QV_RECORD_CHECK, S)                                                              \
  static_assert(sizeof(S) == (SIZE), #S " is not " #SIZE " bytes long");                  \
  static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>);         \
  inline constexpr ::qv::FieldInfo S##_fields[] = {FIELDS(QV_RECORD_ROW, S)};             \
  inline constexpr ::qv::RecordInfo S##_info = {#S, (SIZE), S##_fields,                   \
                                                sizeof(S##_fields) / sizeof(::qv::FieldInfo)}; \
  constexpr const ::qv::RecordInfo* record_info(const S*) { return &S##_info; }
