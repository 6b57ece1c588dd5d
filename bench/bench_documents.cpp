// Whole `otprint print` processes of documents a person prints, each run in
// interleaved pairs with the program a person compares us with on the same
// file, medians of the pairs reported: a ten-page A4 report (a heading,
// text, colour bars and a 1200 x 1718 camera-like colour photo on every
// page) beside `pdftoppm -r 600` writing to /dev/null and Ghostscript's
// colour PCL XL (`pxlcolor`) and monochrome PCL (`ljet4`) at 600 dpi; a
// noisy camera-like photo (4762 x 6817) as JPEG and as PNG with gamma and
// chromaticity chunks beside its floor: start-up (`otprint --help`), its
// decoding (`djpeg`; libpng by rows in a child for the PNG) and our raster
// band coder over its pixels (in a child); a small picture with an alpha
// channel beside the same picture opaque; text in the device font and in
// DejaVu Sans per page (the run of 20 pages less the run of one, over 19),
// beside Ghostscript's `ljet4` of the same text (`gslp.ps`). Peak memory of
// the report and the photos for 1, 10 and 50 pages. The pictures are made
// at the start (bench/BenchPhoto.h), the report by Ghostscript from a small
// PostScript program around the photo; a peer that is not installed is
// left out (its counters are 0).

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchPhoto.h"
#include "bench/BenchProcess.h"
#include "render/output/raster/RasterCoder.h"

namespace {

namespace fs = std::filesystem;

using otbench::BuildDir;
using otbench::RunMeasured;
using otbench::Usage;

bool Installed(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU seconds our raster band coder takes over the pixels of a PPM
// file, in bands of 256 rows as page output codes a picture; 0 when there
// are none. The pixels are read before the clock starts and let go after,
// so that the processes started later do not count them as theirs.
double CodePhotoSeconds(const std::string& ppm) {
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  uint32_t width = 0, height = 0;
  int maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  const size_t row = size_t{width} * 3;
  std::vector<uint8_t> rgb(row * height);
  if (magic != "P6" || maxValue != 255 || width == 0 || width > UINT16_MAX ||
      !in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
    return 0;
  constexpr uint32_t kBandRows = 256;
  std::vector<uint8_t> out(row * kBandRows * 2);
  const double began = ProcessCpuSeconds();
  for (uint32_t top = 0; top < height; top += kBandRows) {
    const uint32_t rows = std::min(kBandRows, height - top);
    auto coder = Otrender::RcmpCoderCreate(static_cast<int32_t>(width), static_cast<int32_t>(rows), 24);
    int64_t used = 0;
    for (uint32_t y = 0; y < rows; ++y) {
      const int32_t n = Otrender::RcmpCoderEncodeLine(*coder, rgb.data() + (size_t{top} + y) * row,
                                                      out.data() + used, static_cast<int32_t>(out.size() - used));
      if (n < 0) return 0;
      used += n;
    }
    Otrender::RcmpCoderFinish(std::move(coder), out.data() + used, static_cast<int32_t>(out.size() - used));
    benchmark::DoNotOptimize(out.data());
  }
  return ProcessCpuSeconds() - began;
}

// The CPU seconds libpng takes to decode a PNG file by rows into 8-bit RGB
// in sRGB's gamma, as the printer's picture reader does; 0 on failure.
double DecodePngSeconds(const std::string& path) {
  const double began = ProcessCpuSeconds();
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return 0;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_expand(png);
  png_read_update_info(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return ProcessCpuSeconds() - began;
}

// What `work` answers, run in a child process of its own: the pixels it
// reads would otherwise raise the peak that every later child reports (a
// spawned child starts on its parent's memory).
double InChild(const std::function<double()>& work) {
  int ends[2];
  if (pipe(ends) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const double answer = work();
    const ssize_t written = write(ends[1], &answer, sizeof answer);
    _exit(written == sizeof answer ? 0 : 1);
  }
  close(ends[1]);
  double answer = 0;
  if (child < 0 || read(ends[0], &answer, sizeof answer) != sizeof answer) answer = 0;
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return answer;
}

// A machine root with the sample printer, and the documents.
class Documents {
 public:
  Documents() {
    m_otprint = (BuildDir() / "bin" / "otprint").string();
    std::string pattern = (fs::temp_directory_path() / "otbench-docs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    m_folder = pattern;
    if (!otbench::Run({m_otprint, "install", "--root", Root()})) throw std::runtime_error("otprint install failed");
    // Made in a child: a process spawned later starts on its parent's
    // memory, and would report the photo's pixels in its peak.
    const double made = InChild([this] {
      try {
        MakeDocuments();
        return 1.0;
      } catch (const std::exception&) {
        return 0.0;
      }
    });
    if (made != 1.0) throw std::runtime_error("cannot make the documents");
  }
  ~Documents() {
    std::error_code ec;
    fs::remove_all(m_folder, ec);
  }
  std::string Root() const { return m_folder + "/root"; }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }
  bool Print(const std::vector<std::string>& files, Usage* usage, const std::string& font = {}) const {
    std::vector<std::string> args = {m_otprint, "print", "--root", Root()};
    if (!font.empty()) args.insert(args.end(), {"--font", font, "--size", "10"});
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"-o", Path("job.prn")});
    return RunMeasured(args, usage);
  }
  bool Help(Usage* usage) const { return RunMeasured({m_otprint, "--help"}, usage); }
  std::uintmax_t JobBytes() const {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(Path("job.prn"), ec);
    return ec ? 0 : size;
  }
  // Ghostscript at 600 dpi on `device`, its output thrown away; `args`
  // after the options (a file, or "--" and a program with its arguments).
  bool Ghostscript(const std::string& device, const std::vector<std::string>& args, Usage* usage) const {
    std::vector<std::string> all = {"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                    "--permit-file-read=" + m_folder + "/", "-sDEVICE=" + device, "-r600",
                                    "-o", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    return RunMeasured(all, usage);
  }

 private:
  bool Gs(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                    "--permit-file-read=" + m_folder + "/"};
    all.insert(all.end(), args.begin(), args.end());
    return otbench::Run(all);
  }
  void MakeDocuments() {
    if (!otbench::WriteJpeg(otbench::NoisyPhoto(1200, 1718), Path("report-photo.jpg")))
      throw std::runtime_error("cannot write the report's photo");
    for (int pages : {1, 10, 50}) MakeReport(pages);
    MakePhoto();
    MakeAlphaPictures();
    for (int pages : {1, 20}) MakeText(pages);
  }
  // A page of a report: a heading, 28 lines of Times, twelve colour bars and
  // the camera-like photo (its JPEG as it is, as a PDF maker keeps it) over
  // the lower right of the page.
  void MakeReport(int pages) {
    const std::string ps = Path("report" + std::to_string(pages) + ".ps");
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n";
    out << "/photo (" << Path("report-photo.jpg") << ") def\n";
    out << "/body { /Times-Roman findfont 10 scalefont setfont 0 1 27 { /i exch def 56 770 i 13 mul sub moveto "
           "(The quarter's figures rose in every region; the table below gives sales, costs and margins by product "
           "line.) show } for } def\n";
    out << "/bars { 0 1 11 { /i exch def i 12 div 0.4 1 i 12 div sub setrgbcolor 56 i 14 mul add 60 12 150 "
           "rectfill } for } def\n";
    out << "/picture { gsave 250 60 translate 290 415 scale /DeviceRGB setcolorspace << /ImageType 1 /Width 1200 "
           "/Height 1718 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [1200 0 0 -1718 0 1718] "
           "/DataSource photo (r) file /DCTDecode filter >> image grestore } def\n";
    for (int p = 1; p <= pages; ++p)
      out << "/Helvetica-Bold findfont 18 scalefont setfont 56 800 moveto (Quarterly report, page " << p
          << ") show body bars picture showpage\n";
    out.close();
    Gs({"-sDEVICE=pdfwrite", "-o", Path("report" + std::to_string(pages) + ".pdf"), ps});
  }
  // The photo as a camera's: noisy, as JPEG and as PNG with the chunks image
  // editors write; its pixels as PPM for the floor's coder.
  void MakePhoto() {
    const otbench::Pixels photo = otbench::NoisyPhoto(4762, 6817);
    if (!otbench::WriteJpeg(photo, Path("photo.jpg")) || !otbench::WritePng(photo, Path("photo.png")))
      throw std::runtime_error("cannot write the photo");
    std::ofstream ppm(Path("photo.ppm"), std::ios::binary);
    ppm << "P6\n" << photo.width << " " << photo.height << "\n255\n";
    ppm.write(reinterpret_cast<const char*>(photo.data.data()), static_cast<std::streamsize>(photo.data.size()));
  }
  // A small picture with an alpha channel, and the same picture opaque.
  void MakeAlphaPictures() {
    otbench::Pixels picture = otbench::AlphaPicture(120, 90);
    if (!otbench::WritePng(picture, Path("alpha.png"))) throw std::runtime_error("cannot write the picture");
    for (size_t i = 3; i < picture.data.size(); i += 4) picture.data[i] = 255;
    if (!otbench::WritePng(picture, Path("opaque.png"))) throw std::runtime_error("cannot write the picture");
  }
  void MakeText(int pages) {
    std::ofstream out(Path("text" + std::to_string(pages) + ".txt"));
    for (int line = 0; line < pages * 60; ++line)
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog, pack my box with five dozen.\n";
  }

  std::string m_otprint;
  std::string m_folder;
};

const Documents& Shared() {
  static const Documents documents;
  return documents;
}

// Runs our process and the peer's in turn for each iteration; the counters
// are the medians of the pairs.
void Pairs(benchmark::State& state, const std::function<bool(Usage*)>& ours, const std::function<bool(Usage*)>& peer,
           bool hasPeer) {
  std::vector<double> ourCpu, peerCpu, ratios, ourPeak, peerPeak;
  for (auto _ : state) {
    Usage mine, theirs;
    if (!ours(&mine)) state.SkipWithError("otprint print failed");
    ourCpu.push_back(mine.cpuSeconds);
    ourPeak.push_back(mine.peakMiB);
    if (hasPeer) {
      if (!peer(&theirs)) state.SkipWithError("the peer failed");
      peerCpu.push_back(theirs.cpuSeconds);
      peerPeak.push_back(theirs.peakMiB);
      ratios.push_back(theirs.cpuSeconds > 0 ? mine.cpuSeconds / theirs.cpuSeconds : 0);
    }
  }
  state.counters["ours_s"] = Median(ourCpu);
  state.counters["ours_MiB"] = Median(ourPeak);
  state.counters["peer_s"] = Median(peerCpu);
  state.counters["peer_MiB"] = Median(peerPeak);
  state.counters["ratio"] = Median(ratios);
}

// The report beside pdftoppm drawing the same pages at 600 dpi, its
// pictures written to /dev/null.
void BM_ReportBesidePdftoppm(benchmark::State& state) {
  const Documents& d = Shared();
  const std::string pdf = d.Path("report10.pdf");
  Pairs(
      state, [&](Usage* u) { return d.Print({pdf}, u); },
      [&](Usage* u) { return RunMeasured({"/usr/bin/pdftoppm", "-r", "600", pdf}, u); },
      Installed("/usr/bin/pdftoppm"));
}
BENCHMARK(BM_ReportBesidePdftoppm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The report beside Ghostscript's colour PCL XL and monochrome PCL.
void ReportBesideGhostscript(benchmark::State& state, const std::string& device) {
  const Documents& d = Shared();
  const std::string pdf = d.Path("report10.pdf");
  Pairs(
      state, [&](Usage* u) { return d.Print({pdf}, u); },
      [&](Usage* u) { return d.Ghostscript(device, {pdf}, u); }, Installed("/usr/bin/gs"));
}
void BM_ReportBesidePxlcolor(benchmark::State& state) { ReportBesideGhostscript(state, "pxlcolor"); }
BENCHMARK(BM_ReportBesidePxlcolor)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_ReportBesideLjet4(benchmark::State& state) { ReportBesideGhostscript(state, "ljet4"); }
BENCHMARK(BM_ReportBesideLjet4)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peak memory and CPU a page of a job of state.range(0) pages.
void Pages(benchmark::State& state, const std::vector<std::string>& files) {
  const Documents& d = Shared();
  std::vector<double> cpu, peak;
  for (auto _ : state) {
    Usage u;
    if (!d.Print(files, &u)) state.SkipWithError("otprint print failed");
    cpu.push_back(u.cpuSeconds);
    peak.push_back(u.peakMiB);
  }
  state.counters["s_per_page"] = Median(cpu) / static_cast<double>(state.range(0));
  state.counters["peak_MiB"] = Median(peak);
}

// The report of 1, 10 and 50 pages.
void BM_ReportPages(benchmark::State& state) {
  Pages(state, {Shared().Path("report" + std::to_string(state.range(0)) + ".pdf")});
}
BENCHMARK(BM_ReportPages)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The photo beside its floor: start-up, decoding its file and coding its
// pixels.
void PhotoBesideItsFloor(benchmark::State& state, const std::string& name, bool hasPeer,
                         const std::function<bool(const std::string&, Usage*)>& decode) {
  const Documents& d = Shared();
  const std::string photo = d.Path(name);
  Pairs(
      state, [&](Usage* u) { return d.Print({photo}, u); },
      [&](Usage* u) {
        Usage start, decoded;
        const bool ran = d.Help(&start) && decode(photo, &decoded);
        const double coded = InChild([&] { return CodePhotoSeconds(d.Path("photo.ppm")); });
        u->cpuSeconds = start.cpuSeconds + decoded.cpuSeconds + coded;
        u->peakMiB = std::max(start.peakMiB, decoded.peakMiB);
        return ran && coded > 0;
      },
      hasPeer);
}

void BM_JpegPhotoBesideItsFloor(benchmark::State& state) {
  PhotoBesideItsFloor(state, "photo.jpg", Installed("/usr/bin/djpeg"), [](const std::string& photo, Usage* u) {
    return RunMeasured({"/usr/bin/djpeg", "-outfile", "/dev/null", photo}, u);
  });
}
BENCHMARK(BM_JpegPhotoBesideItsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PngPhotoBesideItsFloor(benchmark::State& state) {
  PhotoBesideItsFloor(state, "photo.png", true, [](const std::string& photo, Usage* u) {
    u->cpuSeconds = InChild([&] { return DecodePngSeconds(photo); });
    u->peakMiB = 0;
    return u->cpuSeconds > 0;
  });
}
BENCHMARK(BM_PngPhotoBesideItsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The photos printed 1, 10 and 50 times in one job: peak memory should not
// grow with the pages.
void BM_JpegPhotoPages(benchmark::State& state) {
  Pages(state, std::vector<std::string>(static_cast<size_t>(state.range(0)), Shared().Path("photo.jpg")));
}
BENCHMARK(BM_JpegPhotoPages)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_PngPhotoPages(benchmark::State& state) {
  Pages(state, std::vector<std::string>(static_cast<size_t>(state.range(0)), Shared().Path("photo.png")));
}
BENCHMARK(BM_PngPhotoPages)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The small transparent picture beside the same picture opaque, each
// fitted to the page.
void BM_TransparentBesideOpaque(benchmark::State& state) {
  const Documents& d = Shared();
  Pairs(
      state, [&](Usage* u) { return d.Print({d.Path("alpha.png")}, u); },
      [&](Usage* u) { return d.Print({d.Path("opaque.png")}, u); }, true);
}
BENCHMARK(BM_TransparentBesideOpaque)->Unit(benchmark::kMillisecond)->Iterations(7);

// A page of text after start-up: (20 pages - 1 page) / 19, and the job's
// bytes a page.
// Beside it, Ghostscript's monochrome PCL of the same texts through its
// text lister (`gslp.ps`, which lays the lines out on pages of its own):
// both figures are for the same 60 lines of the file, the difference of the
// two runs over 19.
void Text(benchmark::State& state, const std::string& font) {
  const Documents& d = Shared();
  std::vector<double> perPage, peerPerPage;
  double bytes = 0;
  const bool hasPeer = Installed("/usr/bin/gs");
  for (auto _ : state) {
    Usage one, twenty;
    if (!d.Print({d.Path("text1.txt")}, &one, font)) state.SkipWithError("otprint print failed");
    const std::uintmax_t small = d.JobBytes();
    if (!d.Print({d.Path("text20.txt")}, &twenty, font)) state.SkipWithError("otprint print failed");
    bytes = static_cast<double>(d.JobBytes() - small) / 19;
    perPage.push_back((twenty.cpuSeconds - one.cpuSeconds) / 19);
    if (!hasPeer) continue;
    Usage peerOne, peerTwenty;
    if (!d.Ghostscript("ljet4", {"--", "gslp.ps", d.Path("text1.txt")}, &peerOne) ||
        !d.Ghostscript("ljet4", {"--", "gslp.ps", d.Path("text20.txt")}, &peerTwenty))
      state.SkipWithError("the peer failed");
    peerPerPage.push_back((peerTwenty.cpuSeconds - peerOne.cpuSeconds) / 19);
  }
  state.counters["ms_per_page"] = Median(perPage) * 1e3;
  state.counters["job_KB_per_page"] = bytes / 1e3;
  state.counters["ljet4_ms_per_page"] = Median(peerPerPage) * 1e3;
}

void BM_TextDeviceFont(benchmark::State& state) { Text(state, ""); }
BENCHMARK(BM_TextDeviceFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextDejaVuSans(benchmark::State& state) { Text(state, "DejaVu Sans"); }
BENCHMARK(BM_TextDejaVuSans)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
