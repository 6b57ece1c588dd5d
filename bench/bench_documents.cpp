// Whole `otprint print` processes of documents a person prints, each run in
// interleaved pairs with the program a person compares us with on the same
// file, medians of the pairs reported: a two-page A4 PDF beside
// `pdftoppm -r 600` and Ghostscript's 600-dpi grey raster device; a photo
// (4762 x 6817 JPEG) beside its floor: start-up (`otprint --help`), `djpeg`
// of the same file and our raster band coder over its pixels (in-process); text in the device font and in DejaVu Sans per
// page (the run of 20 pages less the run of one, over 19). Peak memory of
// the PDF and the photo for 1, 10 and 50 pages. The documents are made at
// the start by Ghostscript from small PostScript programs; a peer that is
// not installed is left out (its counters are 0).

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
    for (int pages : {2, 10, 50}) MakePdf(pages);
    MakePhoto();
    for (int pages : {1, 20}) MakeText(pages);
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

 private:
  static bool Gs(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER"};
    all.insert(all.end(), args.begin(), args.end());
    return otbench::Run(all);
  }
  // A page of a letter: a heading, forty lines of body text, ruled boxes and
  // a grey picture of 600 x 400 samples.
  void MakePdf(int pages) {
    const std::string ps = Path("doc" + std::to_string(pages) + ".ps");
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n";
    out << "/row 600 string def 0 1 599 { row exch dup 255 and put } for\n";
    out << "/body { /Times-Roman findfont 10 scalefont setfont 0 1 39 { /i exch def 56 760 i 17 mul sub moveto "
           "(The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.) show } for } def\n";
    for (int p = 1; p <= pages; ++p) {
      out << "/Helvetica-Bold findfont 18 scalefont setfont 56 790 moveto (Page " << p << " of the letter) show\n";
      out << "body\n0.5 setlinewidth 56 60 200 90 rectstroke 0.8 setgray 300 60 240 90 rectfill 0 setgray\n";
      out << "gsave 300 170 translate 240 160 scale 600 400 8 [600 0 0 -400 0 400] { row } image grestore\n";
      out << "showpage\n";
    }
    out.close();
    Gs({"-sDEVICE=pdfwrite", "-o", Path("doc" + std::to_string(pages) + ".pdf"), ps});
  }
  // A photo-sized picture: smooth shading, as a camera's picture codes.
  void MakePhoto() {
    const std::string ps = Path("photo.ps");
    std::ofstream(ps) << "%!PS\n<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 571 818] /Function "
                         "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.3 0.1] /C1 [0.1 0.4 0.9] /N 1 >> >> shfill\n"
                         "1 1 60 { /i exch def i 0.016 mul 0.5 0.5 setrgbcolor i 9 mul i 13 mul 40 0 360 arc fill } "
                         "for showpage\n";
    Gs({"-sDEVICE=jpeg", "-r600", "-g4762x6817", "-o", Path("photo.jpg"), ps});
    // Its pixels, for the floor's coder.
    if (Installed("/usr/bin/djpeg")) otbench::Run({"/usr/bin/djpeg", "-outfile", Path("photo.ppm"), Path("photo.jpg")});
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

void BM_PdfBesidePdftoppm(benchmark::State& state) {
  const Documents& d = Shared();
  const std::string pdf = d.Path("doc2.pdf");
  Pairs(
      state, [&](Usage* u) { return d.Print({pdf}, u); },
      [&](Usage* u) { return RunMeasured({"/usr/bin/pdftoppm", "-r", "600", pdf, d.Path("ppm")}, u); },
      Installed("/usr/bin/pdftoppm"));
}
BENCHMARK(BM_PdfBesidePdftoppm)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PdfBesideGhostscript(benchmark::State& state) {
  const Documents& d = Shared();
  const std::string pdf = d.Path("doc2.pdf");
  Pairs(
      state, [&](Usage* u) { return d.Print({pdf}, u); },
      [&](Usage* u) {
        return RunMeasured({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pgmraw", "-r600", "-o",
                            "/dev/null", pdf},
                           u);
      },
      Installed("/usr/bin/gs"));
}
BENCHMARK(BM_PdfBesideGhostscript)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// A PDF of 2, 10 and 50 pages.
void BM_PdfPages(benchmark::State& state) {
  Pages(state, {Shared().Path("doc" + std::to_string(state.range(0)) + ".pdf")});
}
BENCHMARK(BM_PdfPages)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PhotoBesideItsFloor(benchmark::State& state) {
  const Documents& d = Shared();
  const std::string photo = d.Path("photo.jpg");
  Pairs(
      state, [&](Usage* u) { return d.Print({photo}, u); },
      [&](Usage* u) {
        Usage start, decode;
        const bool ran = d.Help(&start) && RunMeasured({"/usr/bin/djpeg", "-outfile", "/dev/null", photo}, &decode);
        const double coded = InChild([&] { return CodePhotoSeconds(d.Path("photo.ppm")); });
        u->cpuSeconds = start.cpuSeconds + decode.cpuSeconds + coded;
        u->peakMiB = std::max(start.peakMiB, decode.peakMiB);
        return ran && coded > 0;
      },
      Installed("/usr/bin/djpeg"));
}
BENCHMARK(BM_PhotoBesideItsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The photo printed 1, 10 and 50 times in one job: peak memory should not
// grow with the pages.
void BM_PhotoPages(benchmark::State& state) {
  Pages(state, std::vector<std::string>(static_cast<size_t>(state.range(0)), Shared().Path("photo.jpg")));
}
BENCHMARK(BM_PhotoPages)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page of text after start-up: (20 pages - 1 page) / 19, and the job's
// bytes a page.
void Text(benchmark::State& state, const std::string& font) {
  const Documents& d = Shared();
  std::vector<double> perPage;
  double bytes = 0;
  for (auto _ : state) {
    Usage one, twenty;
    if (!d.Print({d.Path("text1.txt")}, &one, font)) state.SkipWithError("otprint print failed");
    const std::uintmax_t small = d.JobBytes();
    if (!d.Print({d.Path("text20.txt")}, &twenty, font)) state.SkipWithError("otprint print failed");
    bytes = static_cast<double>(d.JobBytes() - small) / 19;
    perPage.push_back((twenty.cpuSeconds - one.cpuSeconds) / 19);
  }
  state.counters["ms_per_page"] = Median(perPage) * 1e3;
  state.counters["job_KB_per_page"] = bytes / 1e3;
}

void BM_TextDeviceFont(benchmark::State& state) { Text(state, ""); }
BENCHMARK(BM_TextDeviceFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextDejaVuSans(benchmark::State& state) { Text(state, "DejaVu Sans"); }
BENCHMARK(BM_TextDejaVuSans)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
