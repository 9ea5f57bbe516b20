#pragma once
// The signatures of the rows of a command table (api/DeviceCommandTable.h,
// recorder/RecorderCommandTable.h).

// ---- Expanding a row's signature: ((WORD, Number), (WORD*, pAnalog)) becomes
// ", WORD Number, WORD* pAnalog" as parameters and ", Number, pAnalog" as arguments, so that
// an empty signature () adds nothing between hDevice and pErrorCode.
#define ZUNA_PARAMETER(type, name) , type name
#define ZUNA_ARGUMENT(type, name) , name
#define ZUNA_PARAMETERS(signature) ZUNA_FOR_EACH_OF(ZUNA_PARAMETER, ZUNA_UNPARENTHESISE signature)
#define ZUNA_ARGUMENTS(signature) ZUNA_FOR_EACH_OF(ZUNA_ARGUMENT, ZUNA_UNPARENTHESISE signature)

#define ZUNA_UNPARENTHESISE(...) __VA_ARGS__
#define ZUNA_FOR_EACH_OF(macro, ...) ZUNA_FOR_EACH(macro, __VA_ARGS__)
// Applies macro to each (a, b) of the list: the rescans of ZUNA_EXPAND let the step call itself
// again, for up to 64 elements.
#define ZUNA_FOR_EACH(macro, ...) __VA_OPT__(ZUNA_EXPAND(ZUNA_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ZUNA_FOR_EACH_STEP(macro, first, ...)                                                      \
    macro first __VA_OPT__(ZUNA_FOR_EACH_AGAIN ZUNA_PARENTHESES(macro, __VA_ARGS__))
#define ZUNA_FOR_EACH_AGAIN() ZUNA_FOR_EACH_STEP
#define ZUNA_PARENTHESES ()
#define ZUNA_EXPAND(...) ZUNA_EXPAND4(ZUNA_EXPAND4(ZUNA_EXPAND4(ZUNA_EXPAND4(__VA_ARGS__))))
#define ZUNA_EXPAND4(...) ZUNA_EXPAND3(ZUNA_EXPAND3(ZUNA_EXPAND3(ZUNA_EXPAND3(__VA_ARGS__))))
#define ZUNA_EXPAND3(...) ZUNA_EXPAND1(ZUNA_EXPAND1(ZUNA_EXPAND1(ZUNA_EXPAND1(__VA_ARGS__))))
#define ZUNA_EXPAND1(...) __VA_ARGS__
