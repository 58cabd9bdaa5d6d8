-- Float numerics: a planetary n-body simulation on arrays of floats (with a square
-- root per pair and step), then the trapezoid rule on a rational function.
local N = 150000 -- @size smoke=500

local PI = 3.141592653589793
local SOLAR_MASS = 4.0 * PI * PI
local DAYS = 365.24
local sqrt = math.sqrt

local xs = { [0] = 0.0, 4.84143144246472090, 8.34336671824457987, 12.8943695621391310, 15.3796971148509165 }
local ys = { [0] = 0.0, -1.16032004402742839, 4.12479856412430479, -15.1111514016986312, -25.9193146099879641 }
local zs = { [0] = 0.0, -0.103622044471123109, -0.403523417114321381, -0.223307578892655734, 0.179258772950371181 }
local vxs = { [0] = 0.0, 0.00166007664274403694 * DAYS, -0.00276742510726862411 * DAYS,
  0.00296460137564761618 * DAYS, 0.00268067772490389322 * DAYS }
local vys = { [0] = 0.0, 0.00769901118419740425 * DAYS, 0.00499852801234917238 * DAYS,
  0.00237847173959480950 * DAYS, 0.00162824170038242295 * DAYS }
local vzs = { [0] = 0.0, -0.0000690460016972063023 * DAYS, 0.0000230417297573763929 * DAYS,
  -0.0000296589568540237556 * DAYS, -0.0000951592254519715870 * DAYS }
local masses = { [0] = SOLAR_MASS, 0.000954791938424326609 * SOLAR_MASS, 0.000285885980666130812 * SOLAR_MASS,
  0.0000436624404335156298 * SOLAR_MASS, 0.0000515138902046611451 * SOLAR_MASS }

local function offset_momentum()
  local px, py, pz = 0.0, 0.0, 0.0
  for i = 0, 4 do
    px = px + vxs[i] * masses[i]
    py = py + vys[i] * masses[i]
    pz = pz + vzs[i] * masses[i]
  end
  vxs[0] = 0.0 - px / SOLAR_MASS
  vys[0] = 0.0 - py / SOLAR_MASS
  vzs[0] = 0.0 - pz / SOLAR_MASS
end

local function energy()
  local e = 0.0
  for i = 0, 4 do
    e = e + 0.5 * masses[i] * (vxs[i] * vxs[i] + vys[i] * vys[i] + vzs[i] * vzs[i])
    for j = i + 1, 4 do
      local dx = xs[i] - xs[j]
      local dy = ys[i] - ys[j]
      local dz = zs[i] - zs[j]
      e = e - masses[i] * masses[j] / sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end

local function advance(dt)
  for i = 0, 4 do
    for j = i + 1, 4 do
      local dx = xs[i] - xs[j]
      local dy = ys[i] - ys[j]
      local dz = zs[i] - zs[j]
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * sqrt(d2))
      local mi = masses[i] * mag
      local mj = masses[j] * mag
      vxs[i] = vxs[i] - dx * mj
      vys[i] = vys[i] - dy * mj
      vzs[i] = vzs[i] - dz * mj
      vxs[j] = vxs[j] + dx * mi
      vys[j] = vys[j] + dy * mi
      vzs[j] = vzs[j] + dz * mi
    end
  end
  for i = 0, 4 do
    xs[i] = xs[i] + dt * vxs[i]
    ys[i] = ys[i] + dt * vys[i]
    zs[i] = zs[i] + dt * vzs[i]
  end
end

-- The integral of 4 / (1 + x * x) from 0 to 1, which is pi.
local function trapezoid(steps)
  local h = 1.0 / steps
  local sum = 0.5 * (4.0 + 2.0)
  for k = 1, steps - 1 do
    local x = k * h
    sum = sum + 4.0 / (1.0 + x * x)
  end
  return sum * h
end

-- Truncation toward zero, as the other two languages convert a float to an integer.
local function trunc(x)
  if x < 0 then
    return math.ceil(x)
  end
  return math.floor(x)
end

local function run(n)
  offset_momentum()
  local before = energy()
  for _ = 1, n do
    advance(0.01)
  end
  local after = energy()
  local area = trapezoid(n * 4)
  print("steps = " .. n .. ", energy before = " .. trunc(before * 1000000000.0) .. ", after = "
    .. trunc(after * 1000000000.0))
  print("x0 = " .. trunc(xs[1] * 1000000000.0) .. ", pi error = " .. trunc((area - PI) * 1000000000000000.0))
end

run(N)
