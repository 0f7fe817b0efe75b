#include "ryn/util/arithmetic.h"

#include <concepts>
#include <functional>
#include <type_traits>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "ryn/util/binary_value_operation.h"

namespace Ryn::Util {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/arithmetic.cpp", 0x3CBE38896BEB2A49};

using IncrementOperation = std::plus<>;
using DecrementOperation = std::minus<>;
using BitwiseAndOperation = std::bit_and<>;
using BitwiseOrOperation = std::bit_or<>;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

[[noreturn]] void Refuse() {
  throw MakeTracedError(Common::ErrorCode::MergeFailed, GetCatalogueText(Common::MessageKey::MergeFailed),
                        ThisFile.At("Apply", 39));
}

template <class Op>
struct BinaryArithmeticOperation {
  template <class Target, class Operand>
  void Apply(Target& /*target*/, const Operand& /*operand*/) {
    Refuse();
  }

  // Computed without sign, where wrapping around is defined.
  template <Integer T>
  void Apply(Modification::ScalarValue<T>& target, const View::ScalarValue<T>& operand) {
    const auto left = static_cast<std::make_unsigned_t<T>>(target.GetValue());
    const auto right = static_cast<std::make_unsigned_t<T>>(operand.GetValue());
    target.SetValue(static_cast<T>(Op()(left, right)));
  }
};

// Takes doubles as well.
template <class Op>
struct ArithmeticOperation : BinaryArithmeticOperation<Op> {
  using BinaryArithmeticOperation<Op>::Apply;

  void Apply(Modification::ScalarValue<double>& target, const View::ScalarValue<double>& operand) {
    const double left = target.GetValue();
    target.SetValue(Op()(left, operand.GetValue()));
  }
};

template <class Operation>
void Update(Modification::Unit& target, const View::Unit& operand) {
  Operation operation;
  BinaryValueOperation::RunInPlace(operation, target, operand);
}

}  // namespace

void Increment(Modification::Unit& target, const View::Unit& operand) {
  Update<ArithmeticOperation<IncrementOperation>>(target, operand);
}

void Decrement(Modification::Unit& target, const View::Unit& operand) {
  Update<ArithmeticOperation<DecrementOperation>>(target, operand);
}

void BitwiseAnd(Modification::Unit& target, const View::Unit& operand) {
  Update<BinaryArithmeticOperation<BitwiseAndOperation>>(target, operand);
}

void BitwiseOr(Modification::Unit& target, const View::Unit& operand) {
  Update<BinaryArithmeticOperation<BitwiseOrOperation>>(target, operand);
}

}  // namespace Ryn::Util
