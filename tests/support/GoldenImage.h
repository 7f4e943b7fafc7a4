// Pictures compared with committed reference pictures, tolerantly: a pixel differs when a colour channel
// differs by more than 64, and at most 1.5% of the pixels may differ (font rendering moves a few pixels).
// QS_UPDATE_GOLDEN=1 in the environment rewrites the references instead (on purpose only). Header-only:
// only test programs with Qt include it.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>
#include <string_view>

namespace qs::test {

// name is a file in the test program's data folder.
inline void CompareWithPicture(const QImage& painted, const std::string& name)
{
    const std::string path = std::string(QS_TEST_DATA_DIR) + "/" + name;
    if (const char* update = std::getenv("QS_UPDATE_GOLDEN"); update && std::string_view(update) == "1") {
        painted.save(QString::fromStdString(path));
        return;
    }
    QImage want(QString::fromStdString(path));
    ASSERT_FALSE(want.isNull()) << path;
    want = want.convertToFormat(QImage::Format_RGB32);
    const QImage got = painted.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = want.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
                std::abs(qBlue(a) - qBlue(b)) > 64)
                ++differing;
        }
    EXPECT_LE(differing, got.width() * got.height() * 15 / 1000) << differing << " pixels differ from " << path;
}

}  // namespace qs::test
