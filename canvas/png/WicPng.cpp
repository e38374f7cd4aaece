// PNG files on Windows, through the Windows Imaging Component. The picture is encoded in
// memory and written to a temporary file in the target's folder, which then replaces the
// target in one step: the file appears whole or not at all.

// clang-format off
// Ours before <windows.h>: its macros RGB and SHIFTJIS_CHARSET would rename our own.
#include "Png.h"
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objidl.h>
#include <wincodec.h>
#include <wrl/client.h>
// clang-format on

#include <cstdio>
#include <random>

#include "Translation.h"
#include "Unicode.h"

namespace {

using Microsoft::WRL::ComPtr;

std::string Failure(HRESULT result) {
  return SystemMessage(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : result);
}

// COM for this thread, as long as the imaging factory is used.
class Imaging {
 public:
  Imaging() {
    initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    status_ = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_PPV_ARGS(&factory_));
  }
  ~Imaging() {
    factory_.Reset();
    if (initialized_) CoUninitialize();
  }
  IWICImagingFactory* operator->() const { return factory_.Get(); }
  HRESULT Status() const { return status_; }

 private:
  bool initialized_ = false;
  HRESULT status_;
  ComPtr<IWICImagingFactory> factory_;
};

// 8-bit blue, green, red and alpha, not premultiplied, row after row.
struct BgraPixels {
  int width, height;
  std::vector<BYTE> bytes;
};

BgraPixels FromBitmap(const Bitmap& bitmap) {
  BgraPixels pixels{bitmap.Width(), bitmap.Height(), {}};
  pixels.bytes.reserve(std::size_t(pixels.width) * pixels.height * 4);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const TColor color = bitmap.Pixel(x, y);
      pixels.bytes.insert(pixels.bytes.end(), {BYTE(color >> 16), BYTE(color >> 8), BYTE(color),
                                               BYTE(color == clWhite ? 0 : 255)});
    }
  }
  return pixels;
}

BgraPixels FromRgba(const RgbaImage& image) {
  BgraPixels pixels{image.width, image.height, image.pixels};
  for (std::size_t at = 0; at + 3 < pixels.bytes.size(); at += 4) {
    std::swap(pixels.bytes[at], pixels.bytes[at + 2]);
  }
  return pixels;
}

// The PNG file of `pixels`, in memory; an empty string on success, else the reason.
std::string Encode(const BgraPixels& pixels, std::string& file) {
  if (pixels.width <= 0 || pixels.height <= 0) return _("the picture is empty");
  Imaging imaging;
  if (FAILED(imaging.Status())) return Failure(imaging.Status());
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(result))
    result = imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
  if (SUCCEEDED(result)) result = frame->SetSize(pixels.width, pixels.height);
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (SUCCEEDED(result) && format != GUID_WICPixelFormat32bppBGRA) result = E_FAIL;
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(pixels.height, pixels.width * 4, UINT(pixels.bytes.size()),
                                const_cast<BYTE*>(pixels.bytes.data()));
  }
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(result)) result = GetHGlobalFromStream(stream.Get(), &memory);
  STATSTG status{};
  if (SUCCEEDED(result)) result = stream->Stat(&status, STATFLAG_NONAME);
  if (FAILED(result)) return Failure(result);
  const void* bytes = GlobalLock(memory);
  file.assign(static_cast<const char*>(bytes), std::size_t(status.cbSize.QuadPart));
  GlobalUnlock(memory);
  return {};
}

// Writes `file` to `path` through a temporary file beside it, which then takes its place.
std::string Replace(const std::wstring& path, const std::string& file) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return _("it is a folder");
  }
  // A file that may not be written is not replaced, as it would not be overwritten.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return SystemMessage(ERROR_ACCESS_DENIED);
  }
  const std::size_t slash = path.find_last_of(L"\\/:");
  const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  std::random_device random;
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L".yokudeki-" + std::to_wstring(random()) + L".png";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
  DWORD written = 0;
  bool good = WriteFile(handle, file.data(), DWORD(file.size()), &written, nullptr) &&
              written == file.size() && FlushFileBuffers(handle);
  DWORD error = good ? 0 : GetLastError();
  CloseHandle(handle);
  if (good) {
    good = MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!good) error = GetLastError();
  }
  if (!good) {
    DeleteFileW(temporary.c_str());
    return SystemMessage(error ? error : ERROR_WRITE_FAULT);
  }
  return {};
}

std::string WriteFilePng(const BgraPixels& pixels, const std::string& path) {
  std::string file;
  if (std::string error = Encode(pixels, file); !error.empty()) return error;
  return Replace(ToUtf16(path), file);
}

}  // namespace

std::string WritePng(const Bitmap& bitmap, const std::string& path, PngFormat format) {
  if (format != PngFormat::kRgba) return "only RGBA pictures are written on Windows";
  return WriteFilePng(FromBitmap(bitmap), path);
}

std::string WritePng(const RgbaImage& image, const std::string& path) {
  return WriteFilePng(FromRgba(image), path);
}

std::string WritePng(const Bitmap& bitmap, std::FILE* stream, PngFormat format) {
  if (format != PngFormat::kRgba) return "only RGBA pictures are written on Windows";
  std::string file;
  if (std::string error = Encode(FromBitmap(bitmap), file); !error.empty()) return error;
  std::fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
  if (std::fwrite(file.data(), 1, file.size(), stream) != file.size() || std::fflush(stream) != 0) {
    return _("cannot write the PNG");
  }
  return {};
}

std::optional<PngImage> ReadPng(const std::string& path) {
  Imaging imaging;
  if (FAILED(imaging.Status())) return std::nullopt;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  HRESULT result = imaging->CreateDecoderFromFilename(ToUtf16(path).c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  GUID container{};
  if (SUCCEEDED(result)) result = decoder->GetContainerFormat(&container);
  if (SUCCEEDED(result) && container != GUID_ContainerFormatPng) result = E_FAIL;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = imaging->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
  std::vector<BYTE> bytes(std::size_t(width) * height * 4);
  if (SUCCEEDED(result)) {
    result = converter->CopyPixels(nullptr, width * 4, UINT(bytes.size()), bytes.data());
  }
  if (FAILED(result)) return std::nullopt;
  PngImage image{Bitmap(int(width), int(height)), std::vector<bool>(std::size_t(width) * height)};
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      const BYTE* pixel = &bytes[(std::size_t(y) * width + x) * 4];
      image.pixels.SetPixel(x, y, TColor(pixel[2] | pixel[1] << 8 | pixel[0] << 16));
      image.transparent[std::size_t(y) * width + x] = pixel[3] == 0;
    }
  }
  return image;
}
