// PNG files on Windows, through the Windows Imaging Component, in memory.

// clang-format off
#include "base/windows/Win32.h"  // before the other Windows headers, which need it
#include <objidl.h>
#include <wincodec.h>
#include <wrl/client.h>
// clang-format on

#include <algorithm>
#include <cassert>

#include "base/Translation.h"
#include "base/windows/Unicode.h"
#include "canvas/png/Png.h"

namespace yokudeki {

namespace {

using Microsoft::WRL::ComPtr;

// System errors wrapped in an HRESULT are unwrapped to their plain code before the message is
// looked up: 0x80070005 has the Win32 facility, so 5 is passed. Other results go in whole.
Failure FailureOf(HRESULT result) {
  return Failure{
      SystemMessage(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : result)};
}

// COM for this thread, as long as the imaging factory is used.
class Imaging {
 public:
  // S_FALSE, returned when the thread already has COM, also counts as success and needs its own
  // CoUninitialize. If the thread runs COM in another mode the call fails, yet the factory may
  // still be created, so status_ reflects the factory alone.
  Imaging() {
    initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    status_ = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_PPV_ARGS(&factory_));
  }
  ~Imaging() {
    // The factory must be released while COM is still up; left to the member's own destructor, it
    // would go after CoUninitialize.
    factory_.Reset();
    if (initialized_) CoUninitialize();
  }
  // Usable only once Status() has been found to succeed; otherwise the pointer is null.
  IWICImagingFactory* operator->() const { return factory_.Get(); }
  HRESULT Status() const { return status_; }

 private:
  bool initialized_ = false;
  HRESULT status_;
  ComPtr<IWICImagingFactory> factory_;
};

// 8-bit blue, green, red and alpha, not premultiplied, row after row.
struct BgraPixels {
  // bytes holds exactly width * height * 4 entries; Encode derives the row stride from width and
  // does not check the size again.
  int width, height;
  std::vector<BYTE> bytes;
};

BgraPixels FromBitmap(const Bitmap& bitmap) {
  BgraPixels pixels{bitmap.Width(), bitmap.Height(), {}};
  pixels.bytes.reserve(std::size_t(pixels.width) * pixels.height * 4);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const TColor color = bitmap.Pixel(x, y);
      pixels.bytes.insert(pixels.bytes.end(), {BlueOf(color), GreenOf(color), RedOf(color),
                                               BYTE(IsShown(color) ? 255 : 0)});
    }
  }
  return pixels;
}

BgraPixels FromRgba(const RgbaImage& image) {
  BgraPixels pixels{image.width, image.height, image.pixels};
  // Swaps red and blue in place, leaving green and alpha: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (std::size_t at = 0; at + 3 < pixels.bytes.size(); at += 4) {
    std::swap(pixels.bytes[at], pixels.bytes[at + 2]);
  }
  return pixels;
}

// The PNG file of `pixels`, in memory.
Result<std::string> Encode(const BgraPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return Failure{_("the picture is empty")};
  // Declared before the COM pointers below, so that it is destroyed after them and COM outlives
  // every object made here.
  Imaging imaging;
  if (FAILED(imaging.Status())) return FailureOf(imaging.Status());
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // TRUE makes the stream own its memory and free it on the last release, so the bytes are copied
  // out before returning.
  HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(result))
    result = imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
  if (SUCCEEDED(result)) result = frame->SetSize(pixels.width, pixels.height);
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // SetPixelFormat may replace the requested format with the nearest one the encoder supports; the
  // bytes would then be read in the wrong layout.
  if (SUCCEEDED(result) && format != GUID_WICPixelFormat32bppBGRA) result = E_FAIL;
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(pixels.height, pixels.width * 4, UINT(pixels.bytes.size()),
                                const_cast<BYTE*>(pixels.bytes.data()));
  }
  // The frame has to be committed before the encoder, which finishes the file.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(result)) result = GetHGlobalFromStream(stream.Get(), &memory);
  STATSTG status{};
  // The memory block can be larger than what was written, so the length comes from the stream.
  if (SUCCEEDED(result)) result = stream->Stat(&status, STATFLAG_NONAME);
  if (FAILED(result)) return FailureOf(result);
  const void* bytes = GlobalLock(memory);
  std::string file(static_cast<const char*>(bytes), std::size_t(status.cbSize.QuadPart));
  GlobalUnlock(memory);
  return file;
}

}  // namespace

Result<std::string> EncodePng(const Bitmap& bitmap, [[maybe_unused]] PngFormat format) {
  assert(format == PngFormat::kRgba && "palettes are written on Linux only (Png.h)");
  return Encode(FromBitmap(bitmap));
}

Result<std::string> EncodePng(const RgbaImage& image) {
  // Clamping keeps a negative side from turning into a huge unsigned factor. A 2×3 image needs 24
  // bytes; a zero or negative side with no pixels passes here and is refused by Encode.
  if (image.pixels.size() !=
      std::size_t{4} * std::max(image.width, 0) * std::max(image.height, 0)) {
    return Failure{_("the picture is empty")};
  }
  return Encode(FromRgba(image));
}

std::optional<PngImage> DecodePng(std::string_view file) {
  Imaging imaging;
  if (FAILED(imaging.Status())) return std::nullopt;
  // A stream over a copy of the file, which the stream frees.
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<SIZE_T>(file.size(), 1));
  if (!memory) return std::nullopt;
  // The block has at least one byte even for an empty file, since a zero-sized moveable block
  // cannot be locked.
  std::copy(file.begin(), file.end(), static_cast<char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    // Without a stream nothing else owns the block.
    GlobalFree(memory);
    return std::nullopt;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  HRESULT result = imaging->CreateDecoderFromStream(stream.Get(), nullptr,
                                                    WICDecodeMetadataCacheOnDemand, &decoder);
  GUID container{};
  if (SUCCEEDED(result)) result = decoder->GetContainerFormat(&container);
  // The decoder is chosen by the file's contents, so another image format could get this far.
  if (SUCCEEDED(result) && container != GUID_ContainerFormatPng) result = E_FAIL;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = imaging->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    // Converting palette, grey and other PNG layouts to one format lets the loop below read four
    // bytes per pixel.
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
  // After an earlier failure both sides are still 0 and this stays empty.
  std::vector<BYTE> bytes(std::size_t(width) * height * 4);
  if (SUCCEEDED(result)) {
    result = converter->CopyPixels(nullptr, width * 4, UINT(bytes.size()), bytes.data());
  }
  if (FAILED(result)) return std::nullopt;
  PngImage image{Bitmap(int(width), int(height)), std::vector<bool>(std::size_t(width) * height)};
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      const BYTE* pixel = &bytes[(std::size_t(y) * width + x) * 4];
      image.pixels.SetPixel(x, y, RGB(pixel[2], pixel[1], pixel[0]));
      // Only alpha 0 counts as transparent; a pixel with alpha 128 is kept as opaque, its colour
      // unblended.
      image.transparent[std::size_t(y) * width + x] = pixel[3] == 0;
    }
  }
  return image;
}

}  // namespace yokudeki
