# Float numerics: a planetary n-body simulation on lists of floats (with a square
# root per pair and step), then the trapezoid rule on a rational function.
import math

N = 150000  # @size smoke=500

PI = 3.141592653589793
SOLAR_MASS = 4.0 * PI * PI
DAYS = 365.24

xs = [0.0, 4.84143144246472090, 8.34336671824457987, 12.8943695621391310, 15.3796971148509165]
ys = [0.0, -1.16032004402742839, 4.12479856412430479, -15.1111514016986312, -25.9193146099879641]
zs = [0.0, -0.103622044471123109, -0.403523417114321381, -0.223307578892655734, 0.179258772950371181]
vxs = [0.0, 0.00166007664274403694 * DAYS, -0.00276742510726862411 * DAYS, 0.00296460137564761618 * DAYS,
       0.00268067772490389322 * DAYS]
vys = [0.0, 0.00769901118419740425 * DAYS, 0.00499852801234917238 * DAYS, 0.00237847173959480950 * DAYS,
       0.00162824170038242295 * DAYS]
vzs = [0.0, -0.0000690460016972063023 * DAYS, 0.0000230417297573763929 * DAYS,
       -0.0000296589568540237556 * DAYS, -0.0000951592254519715870 * DAYS]
masses = [SOLAR_MASS, 0.000954791938424326609 * SOLAR_MASS, 0.000285885980666130812 * SOLAR_MASS,
          0.0000436624404335156298 * SOLAR_MASS, 0.0000515138902046611451 * SOLAR_MASS]


def offset_momentum():
    px = 0.0
    py = 0.0
    pz = 0.0
    for i in range(5):
        px = px + vxs[i] * masses[i]
        py = py + vys[i] * masses[i]
        pz = pz + vzs[i] * masses[i]
    vxs[0] = 0.0 - px / SOLAR_MASS
    vys[0] = 0.0 - py / SOLAR_MASS
    vzs[0] = 0.0 - pz / SOLAR_MASS


def energy():
    e = 0.0
    for i in range(5):
        e = e + 0.5 * masses[i] * (vxs[i] * vxs[i] + vys[i] * vys[i] + vzs[i] * vzs[i])
        for j in range(i + 1, 5):
            dx = xs[i] - xs[j]
            dy = ys[i] - ys[j]
            dz = zs[i] - zs[j]
            e = e - masses[i] * masses[j] / math.sqrt(dx * dx + dy * dy + dz * dz)
    return e


def advance(dt):
    for i in range(5):
        for j in range(i + 1, 5):
            dx = xs[i] - xs[j]
            dy = ys[i] - ys[j]
            dz = zs[i] - zs[j]
            d2 = dx * dx + dy * dy + dz * dz
            mag = dt / (d2 * math.sqrt(d2))
            mi = masses[i] * mag
            mj = masses[j] * mag
            vxs[i] = vxs[i] - dx * mj
            vys[i] = vys[i] - dy * mj
            vzs[i] = vzs[i] - dz * mj
            vxs[j] = vxs[j] + dx * mi
            vys[j] = vys[j] + dy * mi
            vzs[j] = vzs[j] + dz * mi
    for i in range(5):
        xs[i] = xs[i] + dt * vxs[i]
        ys[i] = ys[i] + dt * vys[i]
        zs[i] = zs[i] + dt * vzs[i]


# The integral of 4 / (1 + x * x) from 0 to 1, which is pi.
def trapezoid(steps):
    h = 1.0 / steps
    total = 0.5 * (4.0 + 2.0)
    for k in range(1, steps):
        x = k * h
        total = total + 4.0 / (1.0 + x * x)
    return total * h


def run(n):
    offset_momentum()
    before = energy()
    for _ in range(n):
        advance(0.01)
    after = energy()
    area = trapezoid(n * 4)
    print("steps = " + str(n) + ", energy before = " + str(int(before * 1000000000.0)) + ", after = "
          + str(int(after * 1000000000.0)))
    print("x0 = " + str(int(xs[1] * 1000000000.0)) + ", pi error = "
          + str(int((area - PI) * 1000000000000000.0)))


run(N)
