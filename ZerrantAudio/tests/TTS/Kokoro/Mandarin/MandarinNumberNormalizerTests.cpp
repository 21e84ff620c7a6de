/*
 * Compares Arabic numerals in running text with the Chinese reading that MandarinNumberNormalizer
 * gives them. The first three tests go through normalize, which has to tell dates, times, money,
 * fractions and plain integers apart by their shape; the last calls the reading functions directly
 * for edge cases.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinNumberNormalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace zerrant;

namespace {

void expectNormalized(std::initializer_list<std::pair<const char*, const char*>> cases)
{
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(MandarinNumberNormalizer::normalize(input), expected) << input;
}

} // namespace

TEST(MandarinNumberNormalizer, DatesAndTimes)
{
    // Years are read digit by digit, months and days as numbers without leading zeros, and 号
    // becomes 日. 2024/3/5 must be recognised as a date before its slash can be taken for a
    // fraction.
    expectNormalized({
        {"2024年3月5日", "二零二四年三月五日"},
        {"2024-03-05", "二零二四年三月五日"},
        {"2024/3/5", "二零二四年三月五日"},
        {"2024年3月5号", "二零二四年三月五日"},
        {"2024年12月", "二零二四年十二月"},
        {"2024年", "二零二四年"},
        {"12:30", "十二点三十分"},
        {"08:05", "八点五分"},
        {"1:02:03", "一点二分三秒"},
        {"会议在2024年3月5日下午3:30开始", "会议在二零二四年三月五日下午三点三十分开始"},
    });
}

TEST(MandarinNumberNormalizer, MoneyPercentagesFractionsDecimals)
{
    // The unit follows the amount, and trailing zeros go: $3.50 reads 3.5 and €2.00 reads 2.
    // Fractions put the denominator first.
    expectNormalized({
        {"¥100", "一百元"},
        {"￥8", "八元"},
        {"$3.50", "三点五美元"},
        {"€2.00", "二欧元"},
        {"£0.05", "零点零五英镑"},
        {"¥1,000", "一元,零"},
        {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},
        {"3/4", "四分之三"},
        {"03/05", "五分之三"},
        {"3.14", "三点一四"},
        {"10.50", "十点五"},
        {"7.0", "七"},
    });
}

TEST(MandarinNumberNormalizer, Integers)
{
    // Digits are read in groups of four under 万, 亿 and 兆, which covers 16 digits. The 17-digit
    // number is therefore spelled digit by digit, and the 20-digit one, too large for int64, stays
    // as it is. Full-width digits are read before 年 but left alone otherwise.
    expectNormalized({
        {"0", "零"},
        {"10", "十"},
        {"15", "十五"},
        {"100", "一百"},
        {"105", "一百零五"},
        {"110", "一百一十"},
        {"1005", "一千零五"},
        {"2019", "二千零一十九"},
        {"2000", "二千"},
        {"10000", "一万"},
        {"100010", "十万零一十"},
        {"100000001", "一亿零一"},
        {"1000001000", "十亿一千"},
        {"1234567890123", "一兆二千三百四十五亿六千七百八十九万零一百二十三"},
        {"007", "七"},
        {"12345678901234567", "一二三四五六七八九零一二三四五六七"},
        {"12345678901234567890", "12345678901234567890"},
        {"２０２４年", "二零二四年"},
        {"２０２４", "２０２４"},
        {"第3名", "第三名"},
        {"没有数字", "没有数字"},
        {"", ""},
    });
}

TEST(MandarinNumberNormalizer, ReadingFunctions)
{
    EXPECT_EQ(MandarinNumberNormalizer::readInteger(-15), "负十五");
    // INT64_MIN has no positive counterpart in int64, so it cannot simply be negated. Its 19
    // digits are spelled out one by one.
    EXPECT_EQ(MandarinNumberNormalizer::readInteger(INT64_MIN), "负九二二三三七二零三六八五四七七五八零八");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerText("+12"), "十二");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerText("-"), "-");
    EXPECT_EQ(MandarinNumberNormalizer::readDigits("-3.a4"), "负三点四");
    EXPECT_EQ(MandarinNumberNormalizer::readDecimal("12."), "十二");
    EXPECT_EQ(MandarinNumberNormalizer::readDecimal(".5"), "点五");
    EXPECT_EQ(MandarinNumberNormalizer::readGroup(0, true), "");
    // With false the leading 一 is kept, as in 十万零一十 for 100010; 12 on its own reads 十二.
    EXPECT_EQ(MandarinNumberNormalizer::readGroup(12, false), "一十二");
    EXPECT_EQ(MandarinNumberNormalizer::readGroup(909, true), "九百零九");
}
