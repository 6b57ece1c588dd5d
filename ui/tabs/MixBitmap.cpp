/*
 * Chooses the bitmap that pictures a mixed-size job, in two ways. The first control adds up a
 * number from eight settings, part by part, and looks that number up in a map filled from a fixed
 * table when the control is built. The second control adds up a number of another form from the
 * paper class and five settings and searches a grid whose codes are worked out at compile time.
 * Both fall back to a plain orientation picture when mixed-size printing is off or no code can be
 * formed or matched, with one exception for options the first control does not know. The first
 * control also owns a memory copy of its window, from which it paints its background.
 */
#include "ui/tabs/MixBitmap.h"

#include <array>
#include <string_view>

#include "pf/constraint/SettingQueries.h"
#include "ui/common/MixedSizePair.h"

namespace Otpf {
namespace {

// The pictures of the mixed job by picture code. Bits of a code: 0 punch,
// 2 Z-fold of half sheets, 3 Z-fold right binding, 4 paired pages
// landscape, 5 job landscape, 6-7 image rotation (0 off, 1 portrait, 2
// landscape, 3 all), 8-9 staple (1 one, 2 two or four), 10-11 paper (1 the
// small paper of a pair, 2 the big one). The rows run through staple, punch,
// paper and rotation (0, 2, 1, 3) in blocks of 16: Z-fold off, then on,
// each through binding, paired orientation and orientation; the Z-fold rows
// without staple and punch are drawn in their own order. The ids follow the
// rows; the last two are the orientation pictures.
constexpr std::array<MixPictureRow, 770> kMixPictures = {{
    {1024, 55800}, {1032, 55801}, {1040, 55802}, {1048, 55803}, {1056, 55804}, {1064, 55805}, {1072, 55806},
    {1080, 55807}, {1028, 55808}, {1044, 55809}, {1068, 55810}, {1084, 55811}, {1036, 55812}, {1052, 55813},
    {1060, 55814}, {1076, 55815}, {1152, 55816}, {1160, 55817}, {1168, 55818}, {1176, 55819}, {1184, 55820},
    {1192, 55821}, {1200, 55822}, {1208, 55823}, {1156, 55824}, {1172, 55825}, {1196, 55826}, {1212, 55827},
    {1164, 55828}, {1180, 55829}, {1188, 55830}, {1204, 55831}, {1088, 55832}, {1096, 55833}, {1104, 55834},
    {1112, 55835}, {1120, 55836}, {1128, 55837}, {1136, 55838}, {1144, 55839}, {1092, 55840}, {1108, 55841},
    {1132, 55842}, {1148, 55843}, {1100, 55844}, {1116, 55845}, {1124, 55846}, {1140, 55847}, {1216, 55848},
    {1224, 55849}, {1232, 55850}, {1240, 55851}, {1248, 55852}, {1256, 55853}, {1264, 55854}, {1272, 55855},
    {1220, 55856}, {1236, 55857}, {1260, 55858}, {1276, 55859}, {1228, 55860}, {1244, 55861}, {1252, 55862},
    {1268, 55863}, {2048, 55864}, {2056, 55865}, {2064, 55866}, {2072, 55867}, {2080, 55868}, {2088, 55869},
    {2096, 55870}, {2104, 55871}, {2060, 55872}, {2076, 55873}, {2084, 55874}, {2100, 55875}, {2052, 55876},
    {2068, 55877}, {2092, 55878}, {2108, 55879}, {2176, 55880}, {2184, 55881}, {2192, 55882}, {2200, 55883},
    {2208, 55884}, {2216, 55885}, {2224, 55886}, {2232, 55887}, {2188, 55888}, {2204, 55889}, {2212, 55890},
    {2228, 55891}, {2180, 55892}, {2196, 55893}, {2220, 55894}, {2236, 55895}, {2112, 55896}, {2120, 55897},
    {2128, 55898}, {2136, 55899}, {2144, 55900}, {2152, 55901}, {2160, 55902}, {2168, 55903}, {2124, 55904},
    {2140, 55905}, {2148, 55906}, {2164, 55907}, {2116, 55908}, {2132, 55909}, {2156, 55910}, {2172, 55911},
    {2240, 55912}, {2248, 55913}, {2256, 55914}, {2264, 55915}, {2272, 55916}, {2280, 55917}, {2288, 55918},
    {2296, 55919}, {2252, 55920}, {2268, 55921}, {2276, 55922}, {2292, 55923}, {2244, 55924}, {2260, 55925},
    {2284, 55926}, {2300, 55927}, {1025, 55928}, {1033, 55929}, {1041, 55930}, {1049, 55931}, {1057, 55932},
    {1065, 55933}, {1073, 55934}, {1081, 55935}, {1029, 55936}, {1037, 55937}, {1045, 55938}, {1053, 55939},
    {1061, 55940}, {1069, 55941}, {1077, 55942}, {1085, 55943}, {1153, 55944}, {1161, 55945}, {1169, 55946},
    {1177, 55947}, {1185, 55948}, {1193, 55949}, {1201, 55950}, {1209, 55951}, {1157, 55952}, {1165, 55953},
    {1173, 55954}, {1181, 55955}, {1189, 55956}, {1197, 55957}, {1205, 55958}, {1213, 55959}, {1089, 55960},
    {1097, 55961}, {1105, 55962}, {1113, 55963}, {1121, 55964}, {1129, 55965}, {1137, 55966}, {1145, 55967},
    {1093, 55968}, {1101, 55969}, {1109, 55970}, {1117, 55971}, {1125, 55972}, {1133, 55973}, {1141, 55974},
    {1149, 55975}, {1217, 55976}, {1225, 55977}, {1233, 55978}, {1241, 55979}, {1249, 55980}, {1257, 55981},
    {1265, 55982}, {1273, 55983}, {1221, 55984}, {1229, 55985}, {1237, 55986}, {1245, 55987}, {1253, 55988},
    {1261, 55989}, {1269, 55990}, {1277, 55991}, {2049, 55992}, {2057, 55993}, {2065, 55994}, {2073, 55995},
    {2081, 55996}, {2089, 55997}, {2097, 55998}, {2105, 55999}, {2053, 56000}, {2061, 56001}, {2069, 56002},
    {2077, 56003}, {2085, 56004}, {2093, 56005}, {2101, 56006}, {2109, 56007}, {2177, 56008}, {2185, 56009},
    {2193, 56010}, {2201, 56011}, {2209, 56012}, {2217, 56013}, {2225, 56014}, {2233, 56015}, {2181, 56016},
    {2189, 56017}, {2197, 56018}, {2205, 56019}, {2213, 56020}, {2221, 56021}, {2229, 56022}, {2237, 56023},
    {2113, 56024}, {2121, 56025}, {2129, 56026}, {2137, 56027}, {2145, 56028}, {2153, 56029}, {2161, 56030},
    {2169, 56031}, {2117, 56032}, {2125, 56033}, {2133, 56034}, {2141, 56035}, {2149, 56036}, {2157, 56037},
    {2165, 56038}, {2173, 56039}, {2241, 56040}, {2249, 56041}, {2257, 56042}, {2265, 56043}, {2273, 56044},
    {2281, 56045}, {2289, 56046}, {2297, 56047}, {2245, 56048}, {2253, 56049}, {2261, 56050}, {2269, 56051},
    {2277, 56052}, {2285, 56053}, {2293, 56054}, {2301, 56055}, {1280, 56056}, {1288, 56057}, {1296, 56058},
    {1304, 56059}, {1312, 56060}, {1320, 56061}, {1328, 56062}, {1336, 56063}, {1284, 56064}, {1292, 56065},
    {1300, 56066}, {1308, 56067}, {1316, 56068}, {1324, 56069}, {1332, 56070}, {1340, 56071}, {1408, 56072},
    {1416, 56073}, {1424, 56074}, {1432, 56075}, {1440, 56076}, {1448, 56077}, {1456, 56078}, {1464, 56079},
    {1412, 56080}, {1420, 56081}, {1428, 56082}, {1436, 56083}, {1444, 56084}, {1452, 56085}, {1460, 56086},
    {1468, 56087}, {1344, 56088}, {1352, 56089}, {1360, 56090}, {1368, 56091}, {1376, 56092}, {1384, 56093},
    {1392, 56094}, {1400, 56095}, {1348, 56096}, {1356, 56097}, {1364, 56098}, {1372, 56099}, {1380, 56100},
    {1388, 56101}, {1396, 56102}, {1404, 56103}, {1472, 56104}, {1480, 56105}, {1488, 56106}, {1496, 56107},
    {1504, 56108}, {1512, 56109}, {1520, 56110}, {1528, 56111}, {1476, 56112}, {1484, 56113}, {1492, 56114},
    {1500, 56115}, {1508, 56116}, {1516, 56117}, {1524, 56118}, {1532, 56119}, {2304, 56120}, {2312, 56121},
    {2320, 56122}, {2328, 56123}, {2336, 56124}, {2344, 56125}, {2352, 56126}, {2360, 56127}, {2308, 56128},
    {2316, 56129}, {2324, 56130}, {2332, 56131}, {2340, 56132}, {2348, 56133}, {2356, 56134}, {2364, 56135},
    {2432, 56136}, {2440, 56137}, {2448, 56138}, {2456, 56139}, {2464, 56140}, {2472, 56141}, {2480, 56142},
    {2488, 56143}, {2436, 56144}, {2444, 56145}, {2452, 56146}, {2460, 56147}, {2468, 56148}, {2476, 56149},
    {2484, 56150}, {2492, 56151}, {2368, 56152}, {2376, 56153}, {2384, 56154}, {2392, 56155}, {2400, 56156},
    {2408, 56157}, {2416, 56158}, {2424, 56159}, {2372, 56160}, {2380, 56161}, {2388, 56162}, {2396, 56163},
    {2404, 56164}, {2412, 56165}, {2420, 56166}, {2428, 56167}, {2496, 56168}, {2504, 56169}, {2512, 56170},
    {2520, 56171}, {2528, 56172}, {2536, 56173}, {2544, 56174}, {2552, 56175}, {2500, 56176}, {2508, 56177},
    {2516, 56178}, {2524, 56179}, {2532, 56180}, {2540, 56181}, {2548, 56182}, {2556, 56183}, {1281, 56184},
    {1289, 56185}, {1297, 56186}, {1305, 56187}, {1313, 56188}, {1321, 56189}, {1329, 56190}, {1337, 56191},
    {1285, 56192}, {1293, 56193}, {1301, 56194}, {1309, 56195}, {1317, 56196}, {1325, 56197}, {1333, 56198},
    {1341, 56199}, {1409, 56200}, {1417, 56201}, {1425, 56202}, {1433, 56203}, {1441, 56204}, {1449, 56205},
    {1457, 56206}, {1465, 56207}, {1413, 56208}, {1421, 56209}, {1429, 56210}, {1437, 56211}, {1445, 56212},
    {1453, 56213}, {1461, 56214}, {1469, 56215}, {1345, 56216}, {1353, 56217}, {1361, 56218}, {1369, 56219},
    {1377, 56220}, {1385, 56221}, {1393, 56222}, {1401, 56223}, {1349, 56224}, {1357, 56225}, {1365, 56226},
    {1373, 56227}, {1381, 56228}, {1389, 56229}, {1397, 56230}, {1405, 56231}, {1473, 56232}, {1481, 56233},
    {1489, 56234}, {1497, 56235}, {1505, 56236}, {1513, 56237}, {1521, 56238}, {1529, 56239}, {1477, 56240},
    {1485, 56241}, {1493, 56242}, {1501, 56243}, {1509, 56244}, {1517, 56245}, {1525, 56246}, {1533, 56247},
    {2305, 56248}, {2313, 56249}, {2321, 56250}, {2329, 56251}, {2337, 56252}, {2345, 56253}, {2353, 56254},
    {2361, 56255}, {2309, 56256}, {2317, 56257}, {2325, 56258}, {2333, 56259}, {2341, 56260}, {2349, 56261},
    {2357, 56262}, {2365, 56263}, {2433, 56264}, {2441, 56265}, {2449, 56266}, {2457, 56267}, {2465, 56268},
    {2473, 56269}, {2481, 56270}, {2489, 56271}, {2437, 56272}, {2445, 56273}, {2453, 56274}, {2461, 56275},
    {2469, 56276}, {2477, 56277}, {2485, 56278}, {2493, 56279}, {2369, 56280}, {2377, 56281}, {2385, 56282},
    {2393, 56283}, {2401, 56284}, {2409, 56285}, {2417, 56286}, {2425, 56287}, {2373, 56288}, {2381, 56289},
    {2389, 56290}, {2397, 56291}, {2405, 56292}, {2413, 56293}, {2421, 56294}, {2429, 56295}, {2497, 56296},
    {2505, 56297}, {2513, 56298}, {2521, 56299}, {2529, 56300}, {2537, 56301}, {2545, 56302}, {2553, 56303},
    {2501, 56304}, {2509, 56305}, {2517, 56306}, {2525, 56307}, {2533, 56308}, {2541, 56309}, {2549, 56310},
    {2557, 56311}, {1536, 56312}, {1544, 56313}, {1552, 56314}, {1560, 56315}, {1568, 56316}, {1576, 56317},
    {1584, 56318}, {1592, 56319}, {1540, 56320}, {1548, 56321}, {1556, 56322}, {1564, 56323}, {1572, 56324},
    {1580, 56325}, {1588, 56326}, {1596, 56327}, {1664, 56328}, {1672, 56329}, {1680, 56330}, {1688, 56331},
    {1696, 56332}, {1704, 56333}, {1712, 56334}, {1720, 56335}, {1668, 56336}, {1676, 56337}, {1684, 56338},
    {1692, 56339}, {1700, 56340}, {1708, 56341}, {1716, 56342}, {1724, 56343}, {1600, 56344}, {1608, 56345},
    {1616, 56346}, {1624, 56347}, {1632, 56348}, {1640, 56349}, {1648, 56350}, {1656, 56351}, {1604, 56352},
    {1612, 56353}, {1620, 56354}, {1628, 56355}, {1636, 56356}, {1644, 56357}, {1652, 56358}, {1660, 56359},
    {1728, 56360}, {1736, 56361}, {1744, 56362}, {1752, 56363}, {1760, 56364}, {1768, 56365}, {1776, 56366},
    {1784, 56367}, {1732, 56368}, {1740, 56369}, {1748, 56370}, {1756, 56371}, {1764, 56372}, {1772, 56373},
    {1780, 56374}, {1788, 56375}, {2560, 56376}, {2568, 56377}, {2576, 56378}, {2584, 56379}, {2592, 56380},
    {2600, 56381}, {2608, 56382}, {2616, 56383}, {2564, 56384}, {2572, 56385}, {2580, 56386}, {2588, 56387},
    {2596, 56388}, {2604, 56389}, {2612, 56390}, {2620, 56391}, {2688, 56392}, {2696, 56393}, {2704, 56394},
    {2712, 56395}, {2720, 56396}, {2728, 56397}, {2736, 56398}, {2744, 56399}, {2692, 56400}, {2700, 56401},
    {2708, 56402}, {2716, 56403}, {2724, 56404}, {2732, 56405}, {2740, 56406}, {2748, 56407}, {2624, 56408},
    {2632, 56409}, {2640, 56410}, {2648, 56411}, {2656, 56412}, {2664, 56413}, {2672, 56414}, {2680, 56415},
    {2628, 56416}, {2636, 56417}, {2644, 56418}, {2652, 56419}, {2660, 56420}, {2668, 56421}, {2676, 56422},
    {2684, 56423}, {2752, 56424}, {2760, 56425}, {2768, 56426}, {2776, 56427}, {2784, 56428}, {2792, 56429},
    {2800, 56430}, {2808, 56431}, {2756, 56432}, {2764, 56433}, {2772, 56434}, {2780, 56435}, {2788, 56436},
    {2796, 56437}, {2804, 56438}, {2812, 56439}, {1537, 56440}, {1545, 56441}, {1553, 56442}, {1561, 56443},
    {1569, 56444}, {1577, 56445}, {1585, 56446}, {1593, 56447}, {1541, 56448}, {1549, 56449}, {1557, 56450},
    {1565, 56451}, {1573, 56452}, {1581, 56453}, {1589, 56454}, {1597, 56455}, {1665, 56456}, {1673, 56457},
    {1681, 56458}, {1689, 56459}, {1697, 56460}, {1705, 56461}, {1713, 56462}, {1721, 56463}, {1669, 56464},
    {1677, 56465}, {1685, 56466}, {1693, 56467}, {1701, 56468}, {1709, 56469}, {1717, 56470}, {1725, 56471},
    {1601, 56472}, {1609, 56473}, {1617, 56474}, {1625, 56475}, {1633, 56476}, {1641, 56477}, {1649, 56478},
    {1657, 56479}, {1605, 56480}, {1613, 56481}, {1621, 56482}, {1629, 56483}, {1637, 56484}, {1645, 56485},
    {1653, 56486}, {1661, 56487}, {1729, 56488}, {1737, 56489}, {1745, 56490}, {1753, 56491}, {1761, 56492},
    {1769, 56493}, {1777, 56494}, {1785, 56495}, {1733, 56496}, {1741, 56497}, {1749, 56498}, {1757, 56499},
    {1765, 56500}, {1773, 56501}, {1781, 56502}, {1789, 56503}, {2561, 56504}, {2569, 56505}, {2577, 56506},
    {2585, 56507}, {2593, 56508}, {2601, 56509}, {2609, 56510}, {2617, 56511}, {2565, 56512}, {2573, 56513},
    {2581, 56514}, {2589, 56515}, {2597, 56516}, {2605, 56517}, {2613, 56518}, {2621, 56519}, {2689, 56520},
    {2697, 56521}, {2705, 56522}, {2713, 56523}, {2721, 56524}, {2729, 56525}, {2737, 56526}, {2745, 56527},
    {2693, 56528}, {2701, 56529}, {2709, 56530}, {2717, 56531}, {2725, 56532}, {2733, 56533}, {2741, 56534},
    {2749, 56535}, {2625, 56536}, {2633, 56537}, {2641, 56538}, {2649, 56539}, {2657, 56540}, {2665, 56541},
    {2673, 56542}, {2681, 56543}, {2629, 56544}, {2637, 56545}, {2645, 56546}, {2653, 56547}, {2661, 56548},
    {2669, 56549}, {2677, 56550}, {2685, 56551}, {2753, 56552}, {2761, 56553}, {2769, 56554}, {2777, 56555},
    {2785, 56556}, {2793, 56557}, {2801, 56558}, {2809, 56559}, {2757, 56560}, {2765, 56561}, {2773, 56562},
    {2781, 56563}, {2789, 56564}, {2797, 56565}, {2805, 56566}, {2813, 56567}, {4096, 56568}, {4097, 56569},
}};

// The second pattern's pictures: rows by paper class, "Orientation" and
// "MixPageOrientation"; columns by "ImageRotation" (off, portrait,
// landscape, other) and fit ("FitToOrientation" off, else "BindPosition"
// "Pattern1" or other).
constexpr UINT32 kMixSecondGrid[8][12] = {
    {27202, 27202, 27235, 27207, 27207, 27238, 27202, 27202, 27235, 27207, 27207, 27238},  // small P P
    {27201, 27200, 27232, 27205, 27204, 27236, 27200, 27201, 27233, 27204, 27205, 27237},  // small P L
    {27247, 27210, 27247, 27246, 27211, 27246, 27243, 27214, 27243, 27242, 27215, 27242},  // small L P
    {27244, 27208, 27244, 27244, 27208, 27244, 27241, 27213, 27241, 27241, 27213, 27241},  // small L L
    {27261, 27224, 27260, 27256, 27229, 27257, 27261, 27224, 27260, 27256, 27229, 27257},  // big P P
    {27263, 27226, 27263, 27259, 27230, 27259, 27262, 27227, 27262, 27258, 27231, 27258},  // big P L
    {27217, 27216, 27248, 27216, 27217, 27249, 27221, 27220, 27252, 27220, 27221, 27253},  // big L P
    {27219, 27218, 27251, 27219, 27218, 27251, 27222, 27223, 27254, 27222, 27223, 27254},  // big L L
};

// The parts of a second-pattern code, by grid row and column.
constexpr UINT32 kMixSecondPaper[2] = {0x1, 0x2};
// Indexed by (row / 2) % 2, since "Orientation" changes every two grid rows. The literals in
// CBitmapCtrl_MixBitmap_Second::GetBitmapId repeat the values of these five arrays, so a change
// here must be made there too.
constexpr UINT32 kMixSecondOrientation[2] = {0x10, 0x20};
// Indexed by row % 2, because "MixPageOrientation" changes with each grid row.
constexpr UINT32 kMixSecondPaired[2] = {0x100, 0x200};
// Indexed by column / 3: off, portrait, landscape, other. Each rotation covers three neighbouring
// columns, one for each fit.
constexpr UINT32 kMixSecondRotation[4] = {0x1000, 0x2000, 0x4000, 0x8000};
// Indexed by column % 3: fit off, "Pattern1", other binding. The three values share no bits with
// the other four parts, so different combinations cannot add up to the same code.
constexpr UINT32 kMixSecondFit[3] = {0x20000, 0x110000, 0x210000};

// Turns the grid into a flat list of code and bitmap, row by row, so that a cell lands at index
// row * 12 + column. Row 6, column 4 gives 0x2 + 0x20 + 0x100 + 0x2000 + 0x110000 = 0x112122 with
// bitmap 27217, at index 76.
constexpr std::array<MixPictureRow, 96> MakeMixSecondGrid() {
  std::array<MixPictureRow, 96> rows{};
  size_t n = 0;
  // The bounds 8 and 12 have to agree with the dimensions of kMixSecondGrid, and their product
  // with the array size of 96; n runs through the array exactly once.
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 12; ++column)
      rows[n++] = MixPictureRow{kMixSecondPaper[row / 4] + kMixSecondOrientation[(row / 2) % 2] +
                                    kMixSecondPaired[row % 2] + kMixSecondRotation[column / 3] +
                                    kMixSecondFit[column % 3],
                                kMixSecondGrid[row][column]};
  return rows;
}
// Being constexpr, the list is built by the compiler, and an index outside one of the part arrays
// would stop the build instead of failing at run time.
constexpr std::array<MixPictureRow, 96> kMixSecondPictures = MakeMixSecondGrid();

// The settings a picture code is made of, in the order they are read, with
// the value each has before the first reading.
struct MixSettingRow {
  // Also the key under which the control remembers the last value, and the name matched against
  // kMixCodeParts.
  const char* feature;
  // Stands in until the setting is read successfully for the first time, so it must itself be an
  // option listed in kMixCodeParts.
  const char* initial;
};
// A feature added here needs a row in kMixCodeParts for each option it can take; without one the
// lookup ends at the portrait picture whatever the other settings are.
constexpr MixSettingRow kMixSettings[] = {
    {"PunchHoleInMenu", "None"},      {"ZFoldHalfSheet", "Off"}, {"ZFoldHalfSheetOrientation", "LeftBind"},
    {"MixPageOrientation", "Portrait"}, {"Orientation", "Portrait"}, {"ImageRotation", "Off"},
    {"StapleInMenu", "Off"},          {"PaperSize", "A4"},
};

// What a setting adds to the code: part << shift.
struct MixCodePart {
  // Together with the option this is the search key; the first matching row wins.
  const char* feature;
  const char* option;
  // The value before shifting. Options that look the same in the picture share it, as 2, 3 and 4
  // holes do, or two and four staples.
  UINT32 part;
  // The lowest bit of the feature's field. Fields of different features must not overlap, or the
  // sum would carry from one into another.
  UINT32 shift;
};
// The largest sum is 1 + 4 + 8 + 16 + 32 + 192 + 512 + 2048 = 2813, so the rows 4096 and 4097 of
// the picture table are never reached by adding parts. Paper size is the one feature with two
// shifts: a small paper adds 1 << 10 = 1024, a big one 1 << 11 = 2048.
constexpr MixCodePart kMixCodeParts[] = {
    {"PunchHoleInMenu", "None", 0, 0},
    {"PunchHoleInMenu", "2Hole", 1, 0},
    {"PunchHoleInMenu", "3Hole", 1, 0},
    {"PunchHoleInMenu", "4Hole", 1, 0},
    {"ZFoldHalfSheet", "Off", 0, 2},
    {"ZFoldHalfSheet", "On", 1, 2},
    {"ZFoldHalfSheetOrientation", "LeftBind", 0, 3},
    {"ZFoldHalfSheetOrientation", "RightBind", 1, 3},
    {"MixPageOrientation", "Portrait", 0, 4},
    {"MixPageOrientation", "Landscape", 1, 4},
    {"Orientation", "Portrait", 0, 5},
    {"Orientation", "Landscape", 1, 5},
    {"ImageRotation", "Off", 0, 6},
    {"ImageRotation", "Portrait", 1, 6},
    {"ImageRotation", "Landscape", 2, 6},
    {"ImageRotation", "All", 3, 6},
    {"StapleInMenu", "Off", 0, 8},
    {"StapleInMenu", "Staple1", 1, 8},
    {"StapleInMenu", "Staple2", 2, 8},
    {"StapleInMenu", "Staple4", 2, 8},
    {"PaperSize", "A4", 1, 10},
    {"PaperSize", "A3", 1, 11},
    {"PaperSize", "B4", 1, 11},
    {"PaperSize", "B5", 1, 10},
    {"PaperSize", "Letter", 1, 10},
    {"PaperSize", "Tabloid", 1, 11},
    {"PaperSize", "8KAI", 1, 11},
    {"PaperSize", "8KAI_GCO", 1, 11},
    {"PaperSize", "16KAI", 1, 10},
    {"PaperSize", "16KAI_GCO", 1, 10},
};

// Compares whole strings with case, so "a4" does not match "A4". A null result means that the
// option has no place in a picture code, and the caller has to test for it before using the part.
const MixCodePart* FindMixCodePart(std::string_view feature, std::string_view option) {
  for (const MixCodePart& part : kMixCodeParts)
    if (feature == part.feature && option == part.option) return &part;
  // Reached for a paper outside the pairs, for instance, such as "A5".
  return nullptr;
}

// A setting's option, and whether it could be read.
std::string ReadMixSetting(IDataMgr* dataMgr, const char* feature, bool& read) {
  // Starts empty and is handed out by value; the caller must look at the flag, as an empty string
  // alone does not tell a failed read from an empty option.
  std::string value;
  read = SUCCEEDED(dataMgr->GetOptionString(feature, value));
  // Drops whatever a failing call may have left in the string, so that a half-written option is
  // never taken for a setting.
  if (!read) value.clear();
  return value;
}

}  // namespace

// Hands out the static array itself: the pointer stays valid for the whole run, nothing is to be
// freed, and count is overwritten whatever it held.
const MixPictureRow* MixPictureTable(size_t& count) {
  count = kMixPictures.size();
  return kMixPictures.data();
}

// Gives the same kind of borrowed pointer as MixPictureTable. The order matters to a reader who
// compares by index: rows of the grid one after the other, twelve entries each.
const MixPictureRow* MixSecondPictureGrid(size_t& count) {
  count = kMixSecondPictures.size();
  return kMixSecondPictures.data();
}

// One bitmap by picture code ---------------------------------------------------------------------

CBitmapCtrl_MixBitmap::CBitmapCtrl_MixBitmap(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                             std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  // Seeds each setting, so that a picture code can be formed even if the first readings fail. With
  // none of them readable the code is 1024, small paper with all else off or portrait, and the
  // picture 55800.
  for (const MixSettingRow& row : kMixSettings) m_lastValues[row.feature] = row.initial;
  // The qualified name spells out what a virtual call in a constructor does anyway: an override in
  // a derived class is not reached from here.
  CBitmapCtrl_MixBitmap::InitBitmapTable();
}

// The copy is held in raw GDI handles that no member destructor would release, hence the explicit
// call.
CBitmapCtrl_MixBitmap::~CBitmapCtrl_MixBitmap() {
  m_pictures.clear();
  DropCopy();
}

// Releases the memory copy and returns the three handles to null, so a second call does nothing
// and a later FillBackground would build the copy anew.
void CBitmapCtrl_MixBitmap::DropCopy() {
  if (m_copyDc != nullptr) {
    // GDI does not delete a bitmap that is still selected into a device context, so the original
    // one goes back in before the context and then the bitmap are deleted.
    if (m_copyOld != nullptr) SelectObject(m_copyDc, m_copyOld);
    DeleteDC(m_copyDc);
  }
  if (m_copy != nullptr) DeleteObject(m_copy);
  m_copyDc = nullptr;
  m_copy = nullptr;
  m_copyOld = nullptr;
}

// Keyed by code, so the order of the table does not matter for the lookup; if a code stood there
// twice, the later row would win.
void CBitmapCtrl_MixBitmap::InitBitmapTable() {
  for (const MixPictureRow& row : kMixPictures) m_pictures[row.code] = row.bitmapId;
}

// Every value other than exactly "Portrait" gives the landscape picture.
UINT CBitmapCtrl_MixBitmap::OrientationPicture() {
  return MixSetting(m_dataMgr, "Orientation") == "Portrait" ? kMixPicturePortrait : kMixPictureLandscape;
}

// Asks the data manager for the control id of the check box and reads the tick from the window
// itself. If the id is not found or is 0, if there is no dialog, or if the dialog has no such
// item, the job counts as not mixed and the orientation picture is shown.
UINT CBitmapCtrl_MixBitmap::GetBitmapId() {
  WString modules;
  UINT32 id = 0;
  const bool found = m_dataMgr->GetResource("CHK_D010_EnableMixSizePrint", "Resource", modules, id) && id != 0;
  HWND box = found && m_dialog != nullptr ? GetDlgItem(m_dialog, static_cast<int>(id)) : nullptr;
  if (box != nullptr && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) return GetMixedPictureId();
  return OrientationPicture();
}

// Works in two passes: first it refreshes the remembered values, then it adds up the code from
// them. Two holes, landscape orientation, one staple and A4, with the rest off, left or portrait,
// give 1 + 32 + 256 + 1024 = 1313 and so bitmap 56188.
UINT CBitmapCtrl_MixBitmap::GetMixedPictureId() {
  for (const MixSettingRow& row : kMixSettings) {
    bool read = false;
    std::string value = ReadMixSetting(m_dataMgr, row.feature, read);
    // Only a successful reading replaces the remembered value; after a failure the picture goes on
    // showing the last known option.
    if (read) m_lastValues[row.feature] = std::move(value);
  }
  // Comes after the readings on purpose of order only in effect: the remembered values are up to
  // date even when there is no picture to look up.
  if (m_pictures.empty()) return OrientationPicture();
  UINT32 code = 0;
  for (const MixSettingRow& row : kMixSettings) {
    const MixCodePart* part = FindMixCodePart(row.feature, m_lastValues[row.feature]);
    // An option without a part ends the sum at once with the portrait picture, whatever
    // "Orientation" says; a complete code without a picture, below, follows the orientation
    // instead.
    if (part == nullptr) return kMixPicturePortrait;
    code += part->part << part->shift;
  }
  const auto it = m_pictures.find(code);
  return it != m_pictures.end() ? it->second : OrientationPicture();
}

// Copies what the control's window shows at the moment into the memory bitmap and stretches that
// to the size of the target. It returns false, with the target untouched, when there is no window
// or its device context cannot be had.
bool CBitmapCtrl_MixBitmap::FillBackground(HDC target, LONG width, LONG height) {
  if (m_window == nullptr) return false;
  RECT client{};
  GetClientRect(m_window, &client);
  HDC window = GetDC(m_window);
  if (window == nullptr) return false;
  // The copy is made at the first call and reused, with the client size of that moment. That
  // relies on the control keeping its size, which MoveTo ensures by doing nothing.
  if (m_copyDc == nullptr) {
    m_copyDc = CreateCompatibleDC(window);
    // Made from the window's context, not the new memory one: a fresh memory context holds a
    // monochrome bitmap, and a bitmap compatible with it would lose the colours.
    m_copy = m_copyDc != nullptr ? CreateCompatibleBitmap(window, client.right, client.bottom) : nullptr;
    if (m_copy != nullptr) m_copyOld = SelectObject(m_copyDc, m_copy);
  }
  if (m_copyDc != nullptr && m_copy != nullptr) {
    // Taken again at every call, since only the bitmap is kept and not its contents.
    BitBlt(m_copyDc, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    StretchBlt(target, 0, 0, width, height, m_copyDc, 0, 0, client.right, client.bottom, SRCCOPY);
  }
  // Each context from GetDC has to be given back, and no path between the two calls returns early.
  ReleaseDC(m_window, window);
  return true;
}

// The second pattern's grid ----------------------------------------------------------------------

UINT CBitmapCtrl_MixBitmap_Second::GetBitmapId() {
  // Worked out first because every early return below needs it.
  const UINT orientationPicture = MixSetting(m_dataMgr, "Orientation") == "Portrait" ? kMixSecondPicturePortrait
                                                                                       : kMixSecondPictureLandscape;
  // Tests the feature, not the tick of a check box as the first control does, and only the exact
  // value "False" switches the mixed picture off.
  if (MixSetting(m_dataMgr, "EnableMixSizePrint") == "False") return orientationPicture;
  std::string values[5];
  // The order fixes the indexes used below: values[0] is the orientation and values[4] the binding
  // position.
  const char* const features[5] = {"Orientation", "MixPageOrientation", "ImageRotation", "FitToOrientation",
                                   "BindPosition"};
  for (int i = 0; i < 5; ++i) {
    bool read = false;
    values[i] = ReadMixSetting(m_dataMgr, features[i], read);
    // One failed reading gives up the mixed picture; unlike the first control, this one remembers
    // no earlier values.
    if (!read) return orientationPicture;
  }
  UINT32 code = 0;
  // The small list is asked first, so a paper found in both lists counts as small. A paper in
  // neither has no grid rows and gets the orientation picture.
  if (IsPaperInMacroList(m_dataMgr, kSmallPaperMacro)) code = 0x1;
  else if (IsPaperInMacroList(m_dataMgr, kBigPaperMacro)) code = 0x2;
  else return orientationPicture;
  code += values[0] == "Portrait" ? 0x10 : 0x20;
  code += values[1] == "Portrait" ? 0x100 : 0x200;
  // The last value takes every rotation that is not named, "All" among them.
  code += values[2] == "Off" ? 0x1000 : values[2] == "Portrait" ? 0x2000 : values[2] == "Landscape" ? 0x4000 : 0x8000;
  // With the fit off the binding position does not count, though it still had to be readable
  // above.
  code += values[3] == "Off" ? 0x20000 : values[4] == "Pattern1" ? 0x110000 : 0x210000;
  // Big paper, landscape, paired pages portrait, rotation "Portrait" and a fit with "Pattern1" add
  // up to 0x112122, which finds bitmap 27217. The 2 * 2 * 2 * 4 * 3 = 96 possible sums are just
  // the codes of the grid, so the return after the loop matters only if the two sides come to
  // differ.
  for (const MixPictureRow& row : kMixSecondPictures)
    if (row.code == code) return row.bitmapId;
  return orientationPicture;
}

}  // namespace Otpf
