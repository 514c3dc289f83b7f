// The value operators behind the arithmetic, bitwise, logical, comparison
// and type-of instructions. Each takes its operands off the thread's stack
// (right operand on top) and returns the result for the handler to push.
// A wrong-kind operand is not fatal: the error is raised and the operator
// goes on with its substitute, so every operator returns a value.
//
// Integer arithmetic wraps as two's complement (done in uint32, so never
// undefined); decimals become integers through SaturateCast (truncation,
// saturation, NaN gives 0).

#include <Engine/Bytecode/IntegerOps.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Bytecode/Values.h>

// Computes script operators on tagged values, with the kind tests and readers first, then string
// joining, then the operators built on both. Most binary operators check the left operand before
// the right, then work in float32 if either one is decimal and in int32 otherwise. The checks must
// run before the readers, because the readers pick a union member from the type tag alone. Linked
// operands are read through their pointer, and results are plain values. String joining keeps
// state between calls: JoinChained remembers the string it last built in JoinBuilder and
// JoinCapacity, so that a following join can append to it in place.
static inline bool IsNumber(VMValue value) {
    return value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL || value.Type == VAL_LINKED_INTEGER ||
           value.Type == VAL_LINKED_DECIMAL;
}

// One decimal operand is enough to move an arithmetic operation or comparison to float32, so 1 +
// 0.5 gives 1.5 and 1 + 1.0 gives the decimal 2.0.
static inline bool IsDecimalOperand(VMValue value) {
    return value.Type == VAL_DECIMAL || value.Type == VAL_LINKED_DECIMAL;
}

// Valid only for the two integer kinds. Any other tag falls to the plain member and would have its
// union bits read as an integer, so callers rule out decimals and non-numbers first.
static inline int32 IntegerOf(VMValue value) {
    return value.Type == VAL_LINKED_INTEGER ? *value.as.LinkedInteger : value.as.Integer;
}

// Accepts all four number kinds. An integer beyond 24 bits may lose its low bits here: 16777217
// becomes 16777216.0.
static inline float32 DecimalOf(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
        return (float32)value.as.Integer;
    case VAL_LINKED_INTEGER:
        return (float32)*value.as.LinkedInteger;
    case VAL_LINKED_DECIMAL:
        return *value.as.LinkedDecimal;
    default:
        // Plain decimals arrive here, and so would a non-number, whose bits would be misread; the
        // operand check has to come earlier.
        return value.as.Decimal;
    }
}

// The integer of a number operand, truncating a decimal.
static inline int32 TruncatedOf(VMValue value) {
    if (IsDecimalOperand(value))
        return SaturateCast<int32>(DecimalOf(value));
    return IntegerOf(value);
}

// Replaces a non-number operand by the substitute, raising the error.
#define CHECK_OPERAND(thread, value, name, substitute)                                                           \
    do {                                                                                                         \
        if (!IsNumber(value)) {                                                                                  \
            thread->ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.", name, \
                GetValueTypeString(value));                                                                      \
            value = substitute;                                                                                  \
        }                                                                                                        \
    } while (0)

// The bytes one operand of a string `+` contributes: a string's own, a
// number's text written into Number; any other value goes through the
// string cast, which makes a string object of it.
struct OperandText {
    // Points either into a string object or into this struct's own Number buffer, and owns
    // neither. A copy of the struct would still point at the first one's buffer, which is why
    // operands are passed on by reference.
    const char* Chars;
    size_t Length;
    char Number[Values::NumberTextMax];

    explicit OperandText(VMValue value) {
        // The -1 makes a string skip the number formatting. A negative length from NumberText
        // likewise means no text was written, and the value goes on to the string cast.
        int length = IS_STRING(value) ? -1 : Values::NumberText(value, Number);
        if (length >= 0) {
            Chars = Number;
            Length = (size_t)length;
            return;
        }
        ObjString* string = IS_STRING(value) ? AS_STRING(value) : AS_STRING(ScriptManager::CastValueAsString(value));
        Chars = string->Chars;
        Length = string->Length;
    }
};

// The two texts in a new string with `spare` bytes of room after them.
static ObjString* JoinTexts(const OperandText& left, const OperandText& right, size_t spare) {
    // Needs room for the terminator beyond the size it asks for: with spare 0, the zero byte lands
    // at index `length`.
    size_t length = left.Length + right.Length;
    ObjString* result = AllocString(length + spare);
    memcpy(result->Chars, left.Chars, left.Length);
    memcpy(result->Chars + left.Length, right.Chars, right.Length);
    // Length counts the text only, not the spare bytes, so the extra room stays invisible to code
    // that reads the string.
    result->Length = length;
    result->Chars[length] = '\0';
    return result;
}

// Leaves the stack alone; the caller pops the operands.
VMValue VMThread::JoinAsStrings(VMValue a, VMValue b) {
    if (IS_STRING(a) && IS_STRING(b))
        return ScriptManager::Concatenate(a, b);
    // The right operand is cast first, as it always was (a cast may make an
    // object, and objects are listed in the order made). The result is the
    // only string a number operand costs.
    OperandText right(b);
    // Declaration order matters here: `right` is built above, so its cast runs before this one.
    OperandText left(a);
    return OBJECT_VAL(JoinTexts(left, right, 0));
}

// Joins like JoinAsStrings but lets a chain such as a + b + c reuse one growing string. `extends`
// allows appending to the previous result, and `extended` says that this result may itself be
// appended to. It neither pops operands nor takes the lock.
VMValue VMThread::JoinChained(VMValue a, VMValue b, bool extends, bool extended) {
    OperandText right(b);
    ObjString* result = NULL;
    size_t capacity = 0;
    // In-place appending changes the left string itself, so it is limited to the very object the
    // previous chained join recorded, compared by pointer. An equal text in another object does
    // not qualify.
    if (extends && IS_STRING(a) && AS_STRING(a) == JoinBuilder) {
        ObjString* left = AS_STRING(a);
        size_t length = left->Length + right.Length;
        if (length <= JoinCapacity) {
            // Also works when both operands are the builder: right.Length was saved before the
            // change, and the source bytes end where the destination begins.
            memcpy(left->Chars + left->Length, right.Chars, right.Length);
            left->Length = length;
            left->Chars[length] = '\0';
            result = left;
            capacity = JoinCapacity;
        }
    }
    // Reached when the left operand is not the builder or the text does not fit. A full builder is
    // only copied from, and keeps its old contents.
    if (!result) {
        OperandText left(a);
        size_t length = left.Length + right.Length;
        // Spare room grows with the text, so long chains reallocate rarely. A length of 8 gets 8 /
        // 4 + 32 = 34 spare bytes, giving a capacity of 42; later joins stay in place up to 42
        // characters, and one reaching 43 moves to a new string.
        size_t spare = extended ? length / 4 + 32 : 0;
        result = JoinTexts(left, right, spare);
        capacity = length + spare;
    }
    // The last join of a chain clears the builder, so no later join can alter the finished string.
    JoinBuilder = extended ? result : NULL;
    JoinCapacity = extended ? capacity : 0;
    return OBJECT_VAL(result);
}

VMValue VMThread::Values_Plus() {
    VMValue b = Peek(0);
    VMValue a = Peek(1);
    // Tested before the number checks, so one string operand turns the other into text instead of
    // raising an error.
    if ((IS_STRING(a) || IS_STRING(b)) && ScriptManager::Lock()) {
        VMValue result = JoinAsStrings(a, b);
        // The operands stay on the stack until the joined string has been built.
        Pop(2);
        ScriptManager::Unlock();
        return result;
    }
    // Only the local copy is replaced, not the stack slot. The substitute is decimal, so null + 5
    // raises the error and yields 5.0, not the integer 5.
    CHECK_OPERAND(this, a, "\"plus\"", DECIMAL_VAL(0.0f));
    CHECK_OPERAND(this, b, "\"plus\"", DECIMAL_VAL(0.0f));
    Pop(2);
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return DECIMAL_VAL(DecimalOf(a) + DecimalOf(b));
    return INTEGER_VAL(WrapAdd(IntegerOf(a), IntegerOf(b)));
}

VMValue VMThread::Values_Minus() {
    VMValue b = Peek(0);
    VMValue a = Peek(1);
    CHECK_OPERAND(this, a, "\"minus\"", DECIMAL_VAL(0.0f));
    CHECK_OPERAND(this, b, "\"minus\"", DECIMAL_VAL(0.0f));
    Pop(2);
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return DECIMAL_VAL(DecimalOf(a) - DecimalOf(b));
    return INTEGER_VAL(WrapSub(IntegerOf(a), IntegerOf(b)));
}

VMValue VMThread::Values_Multiply() {
    VMValue b = Peek(0);
    VMValue a = Peek(1);
    CHECK_OPERAND(this, a, "\"multiply\"", DECIMAL_VAL(0.0f));
    CHECK_OPERAND(this, b, "\"multiply\"", DECIMAL_VAL(0.0f));
    Pop(2);
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return DECIMAL_VAL(DecimalOf(a) * DecimalOf(b));
    // Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
    return INTEGER_VAL(WrapMul(IntegerOf(a), IntegerOf(b)));
}

VMValue VMThread::Values_Division() {
    VMValue b = Pop();
    VMValue a = Pop();
    // The substitute is 1 and not 0, so a wrong-kind divisor raises just the one error and leaves
    // the dividend's value: 7 / null gives 7.0.
    CHECK_OPERAND(this, a, "\"division\"", DECIMAL_VAL(1.0f));
    CHECK_OPERAND(this, b, "\"division\"", DECIMAL_VAL(1.0f));
    if (IsDecimalOperand(a) || IsDecimalOperand(b)) {
        float32 divisor = DecimalOf(b);
        // Negative zero compares equal to 0.0f and is caught as well.
        if (divisor == 0.0f) {
            ThrowRuntimeError(false, "Cannot divide decimal by zero.");
            return DECIMAL_VAL(0.0f);
        }
        return DECIMAL_VAL(DecimalOf(a) / divisor);
    }
    int32 x = IntegerOf(a), y = IntegerOf(b);
    if (y == 0) {
        ThrowRuntimeError(false, "Cannot divide integer by zero.");
        return INTEGER_VAL(0);
    }
    // INT32_MIN / -1 overflows, and the hardware traps on it.
    if (y == -1)
        return INTEGER_VAL(WrapSub(0, x));
    // Rounds toward zero: -7 / 2 gives -3.
    return INTEGER_VAL(x / y);
}

VMValue VMThread::Values_Modulo() {
    VMValue b = Pop();
    VMValue a = Pop();
    CHECK_OPERAND(this, a, "\"modulo\"", DECIMAL_VAL(1.0f));
    CHECK_OPERAND(this, b, "\"modulo\"", DECIMAL_VAL(1.0f));
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return DECIMAL_VAL(fmodf(DecimalOf(a), DecimalOf(b)));
    int32 x = IntegerOf(a), y = IntegerOf(b);
    // Unlike division, a zero integer divisor raises no error and hands back the left operand: 7 %
    // 0 gives 7.
    if (y == 0)
        return INTEGER_VAL(x);
    if (y == -1)
        return INTEGER_VAL(0); // INT32_MIN % -1 traps like the division
    // The remainder takes the sign of the left operand: -7 % 3 gives -1.
    return INTEGER_VAL(x % y);
}

// Defines one operator per use. Decimals are truncated for the bit work, but the result turns
// decimal again if either operand was: 6.9 & 3 computes 6 & 3 = 2 and returns 2.0.
#define BITWISE(name, text, expr)                                                     \
    VMValue VMThread::name() {                                                        \
        VMValue b = Pop();                                                            \
        VMValue a = Pop();                                                            \
        CHECK_OPERAND(this, a, text, INTEGER_VAL(0));                                 \
        CHECK_OPERAND(this, b, text, INTEGER_VAL(0));                                 \
        int32 x = TruncatedOf(a), y = TruncatedOf(b);                                 \
        int32 result = (expr);                                                        \
        if (IsDecimalOperand(a) || IsDecimalOperand(b))                               \
            return DECIMAL_VAL((float32)result);                                      \
        return INTEGER_VAL(result);                                                   \
    }

// The last argument is pasted into the macro body, where x is the left operand and y the right, so
// it must use exactly these names.
BITWISE(Values_BitwiseLeft, "\"bitwise left\"", ShiftLeft(x, y))
BITWISE(Values_BitwiseRight, "\"bitwise right\"", ShiftRight(x, y))
BITWISE(Values_BitwiseAnd, "\"bitwise and\"", x & y)
BITWISE(Values_BitwiseOr, "\"bitwise or\"", x | y)
BITWISE(Values_BitwiseXor, "\"xor\"", x ^ y)

#undef BITWISE

VMValue VMThread::Values_LogicalAND() {
    VMValue b = Pop();
    VMValue a = Pop();
    // The substitute counts as false, so null with 5 gives 0 after the error.
    CHECK_OPERAND(this, a, "\"logical and\"", INTEGER_VAL(0));
    CHECK_OPERAND(this, b, "\"logical and\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return INTEGER_VAL(0);
    // Both operands were already evaluated and popped, so nothing is short-circuited here. The
    // result is 1 or 0, not an operand: 5 with 2 gives 1.
    return INTEGER_VAL(IntegerOf(a) != 0 && IntegerOf(b) != 0 ? 1 : 0);
}

VMValue VMThread::Values_LogicalOR() {
    VMValue b = Pop();
    VMValue a = Pop();
    // With the same substitute, null or 5 still gives 1, as the other operand decides.
    CHECK_OPERAND(this, a, "\"logical or\"", INTEGER_VAL(0));
    CHECK_OPERAND(this, b, "\"logical or\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a) || IsDecimalOperand(b))
        return INTEGER_VAL(0);
    return INTEGER_VAL(IntegerOf(a) != 0 || IntegerOf(b) != 0 ? 1 : 0);
}

// The result is the integer 1 or 0 even for decimals. A mixed pair is compared in float32, so
// 16777217 > 16777216.0 gives 0 after rounding. With a NaN operand, all four comparisons give 0.
#define COMPARISON(name, text, op)                                                    \
    VMValue VMThread::name() {                                                        \
        VMValue b = Pop();                                                            \
        VMValue a = Pop();                                                            \
        CHECK_OPERAND(this, a, text, INTEGER_VAL(0));                                 \
        CHECK_OPERAND(this, b, text, INTEGER_VAL(0));                                 \
        if (IsDecimalOperand(a) || IsDecimalOperand(b))                               \
            return INTEGER_VAL(DecimalOf(a) op DecimalOf(b) ? 1 : 0);                 \
        return INTEGER_VAL(IntegerOf(a) op IntegerOf(b) ? 1 : 0);                     \
    }

COMPARISON(Values_LessThan, "\"less than\"", <)
COMPARISON(Values_GreaterThan, "\"greater than\"", >)
COMPARISON(Values_LessThanOrEqual, "\"less than or equal\"", <=)
COMPARISON(Values_GreaterThanOrEqual, "\"greater than or equal\"", >=)

#undef COMPARISON

VMValue VMThread::Values_Negate() {
    VMValue a = Pop();
    CHECK_OPERAND(this, a, "\"negate\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a))
        return DECIMAL_VAL(-DecimalOf(a));
    // INT32_MIN has no positive counterpart and comes back unchanged.
    return INTEGER_VAL(WrapSub(0, IntegerOf(a)));
}

// Returns the new value without writing through a linked operand. INT32_MAX wraps to INT32_MIN.
VMValue VMThread::Values_Increment() {
    VMValue a = Pop();
    CHECK_OPERAND(this, a, "\"increment\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a))
        return DECIMAL_VAL(DecimalOf(a) + 1.0f);
    return INTEGER_VAL(WrapAdd(IntegerOf(a), 1));
}

VMValue VMThread::Values_Decrement() {
    VMValue a = Pop();
    CHECK_OPERAND(this, a, "\"decrement\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a))
        return DECIMAL_VAL(DecimalOf(a) - 1.0f);
    // INT32_MIN wraps to INT32_MAX.
    return INTEGER_VAL(WrapSub(IntegerOf(a), 1));
}

// A decimal is truncated, inverted and returned as a decimal: 2.7 becomes 2, then ~2 = -3, giving
// -3.0.
VMValue VMThread::Values_BitwiseNOT() {
    VMValue a = Pop();
    CHECK_OPERAND(this, a, "\"bitwise NOT\"", INTEGER_VAL(0));
    if (IsDecimalOperand(a))
        return DECIMAL_VAL((float32)~TruncatedOf(a));
    return INTEGER_VAL(~IntegerOf(a));
}

// Takes a value of any kind without raising an error. Null counts as false and gives 1.
VMValue VMThread::Values_LogicalNOT() {
    VMValue a = Pop();
    switch (a.Type) {
    case VAL_NULL:
        return INTEGER_VAL(1);
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        return INTEGER_VAL(IntegerOf(a) == 0 ? 1 : 0);
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL:
        // A decimal operand gives a decimal answer, 1.0 or 0.0. NaN is not equal to zero, so it
        // gives 0.0.
        return DECIMAL_VAL(DecimalOf(a) == 0.0f ? 1.0f : 0.0f);
    default:
        // Objects count as true whatever they hold, so even an empty string or array gives 0.
        return INTEGER_VAL(0);
    }
}

// Linked numbers report the same name as plain ones, so a script cannot tell them apart by this
// result.
VMValue VMThread::Value_TypeOf() {
    VMValue a = Pop();
    const char* text = "unknown";
    switch (a.Type) {
    case VAL_NULL:
        text = "null";
        break;
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        text = "integer";
        break;
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL:
        text = "decimal";
        break;
    case VAL_OBJECT:
        // The object's own type may be read only after the value's tag has proved to be
        // VAL_OBJECT.
        switch (OBJECT_TYPE(a)) {
        case OBJ_BOUND_METHOD:
        case OBJ_FUNCTION:
            // Plain functions and bound methods share one name, while closures and natives have
            // their own.
            text = "event";
            break;
        case OBJ_CLASS:
            text = "class";
            break;
        case OBJ_CLOSURE:
            text = "closure";
            break;
        case OBJ_INSTANCE:
            text = "instance";
            break;
        case OBJ_NATIVE:
            text = "native";
            break;
        case OBJ_STRING:
            text = "string";
            break;
        case OBJ_UPVALUE:
            text = "upvalue";
            break;
        case OBJ_ARRAY:
            text = "array";
            break;
        case OBJ_MAP:
            text = "map";
            break;
        case OBJ_STREAM:
            text = "stream";
            break;
        case OBJ_NAMESPACE:
            text = "namespace";
            break;
        case OBJ_ENUM:
            text = "enum";
            break;
        case OBJ_MODULE:
            text = "module";
            break;
        case OBJ_MATERIAL:
            text = "material";
            break;
        default:
            // An object type not listed above keeps the initial "unknown", as does an unlisted
            // value kind in the outer switch.
            break;
        }
        break;
    default:
        break;
    }
    return OBJECT_VAL(CopyString(text));
}
