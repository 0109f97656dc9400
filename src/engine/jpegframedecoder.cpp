#include "engine/jpegframedecoder.h"

#include "platform/media/decodebudget.h"
#include "platform/media/picturedecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorHandler
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorHandler*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

bool isJpeg(const QByteArray& file)
{
    return file.size() > 4 && uchar(file[0]) == 0xFF && uchar(file[1]) == 0xD8 && uchar(file[2]) == 0xFF;
}

} // namespace

int JpegFrameDecoder::reduction(QSize picture, QSize within)
{
    if (picture.isEmpty() || within.isEmpty()) {
        return 1;
    }
    const QSize needed = platform::PictureDecoder::fitted(picture, QSizeF(within));
    for (const int divisor : {8, 4, 2}) {
        // The library rounds a reduced side up.
        if ((picture.width() + divisor - 1) / divisor >= needed.width() &&
            (picture.height() + divisor - 1) / divisor >= needed.height()) {
            return divisor;
        }
    }
    return 1;
}

QImage JpegFrameDecoder::decode(const QByteArray& file, int maximumSide, bool* isRefused, QSize within)
{
    if (isRefused)
        *isRefused = false;
    if (!isJpeg(file))
        return {};
    // A progressive picture holds the coefficients of all of it until its last scan, whatever
    // size it is decoded at: such decodes share the program's budget with every other decoding
    // thread. One claiming more than the largest side is refused before anything is allocated,
    // and takes none of it.
    const qint64 coefficients = platform::PictureDecoder::jpegCoefficientBytes(file);
    const qint64 mostCoefficients = qint64(maximumSide) * maximumSide * 3 * 2;
    const platform::DecodeBudget::Reservation held =
        platform::DecodeBudget::shared().reserve(coefficients <= mostCoefficients ? coefficients : 0);
    // Everything the error path touches lives from before the jump point, and nothing with a
    // destructor is made between it and the library's calls.
    QImage picture;
    QImage* const out = &picture;
    ErrorHandler errors;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.output_message = stayQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()), file.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != 3 ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    if (info.image_width > JDIMENSION(maximumSide) || info.image_height > JDIMENSION(maximumSide)) {
        jpeg_destroy_decompress(&info);
        if (isRefused)
            *isRefused = true;
        return {};
    }
    info.scale_num = 1;
    info.scale_denom = unsigned(reduction(QSize(int(info.image_width), int(info.image_height)), within));
    // Blue, green, red and an opaque fourth byte: a QImage::Format_RGB32 pixel in memory.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    *out = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}
