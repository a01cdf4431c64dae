"""A model of the seeded particle run that GoldenTraceTest writes: the
burst schedule, the new particle's fields, gravity, atmosphere, motion,
evolutions, texture animation, deaths and the plane deflector, in float32
and in the order the rules give, over the process generator's arithmetic
(state * 214013 + 2531011, value (state >> 16) & 0x7FFF). It checks that
the run's particles are the model's, frame by frame and head first: the
same count, the same texture frames, values within float rounding."""
import math
import sys

import numpy

f32 = numpy.float32
RELATIVE = 1e-4
ABSOLUTE = 1e-6


class Generator:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def signed(self):
        return (f32(self.next()) - f32(16383.5)) / f32(16383.5)

    def unit(self):
        return f32(self.next()) / f32(32767)


def sin(x):
    return f32(math.sin(float(x)))


def cos(x):
    return f32(math.cos(float(x)))


def truncate(x):
    return int(math.trunc(float(x)))


class Particle:
    pass


def read(path):
    header, frames = {}, []
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if words[0] == "frame":
                frames.append([])
            elif words[0] == "p":
                values = [float.fromhex(w) if "x" in w else int(w) for w in words[1:]]
                frames[-1].append(values)
            else:
                values = [float.fromhex(w) if "x" in w else int(w) for w in words[1:]]
                if words[0] == "row":
                    header.setdefault("rows", []).append([f32(v) for v in values])
                else:
                    header[words[0]] = [f32(v) if isinstance(v, float) else v for v in values]
    return header, frames


class Model:
    def __init__(self, h):
        self.h = h
        self.random = Generator(h["seed"][0])
        self.live = []  # head first
        self.emission_time = f32(0)
        self.g = lambda name: h[name][0]

    def vary(self, value, variance):
        return f32(value + variance * self.random.signed())

    def direction(self):
        g = self.g
        r1, r2, r3, r4 = (self.random.signed() for _ in range(4))
        local = [sin(r2 * g("yawvariance")) * cos(r1 * g("pitchvariance")), sin(r4 * g("pitchvariance")),
                 cos(r1 * g("pitchvariance")) * cos(r3 * g("yawvariance"))]
        rows = self.h["rows"]
        return [f32(f32(local[0] * rows[0][i] + local[1] * rows[1][i]) + local[2] * rows[2][i]) for i in range(3)]

    def new_particle(self):
        g = self.g
        p = Particle()
        p.position = list(self.h["position"])
        p.velocity = self.direction()
        p.random_value = self.random.unit()
        speed = self.vary(g("speed"), g("speedvariance"))
        p.velocity = [f32(v * speed) for v in p.velocity]
        p.angle = f32(0)
        p.angular_speed = self.vary(g("angularspeed"), g("angularspeedvariance"))
        life = self.vary(g("lifespan"), g("lifespanvariance"))
        p.life = life if life > 0 else f32(0.001)
        p.color = [f32(c + v * self.random.signed()) for c, v in zip(self.h["initialcolor"], self.h["initialcolorvariance"])]
        p.delta_color = []
        for c in range(4):
            target = self.vary(self.h["endingcolor"][c], self.h["endingcolorvariance"][c])
            p.delta_color.append(f32((target - p.color[c]) / p.life))
        p.size = self.vary(g("initialsize"), g("initialsizevariance"))
        target = self.vary(g("endingsize"), g("endingsizevariance"))
        p.delta_size = f32((target - p.size) / p.life)
        p.frame = g("initialframe") + truncate(f32(f32(g("initialframevariance")) * self.random.unit()))
        p.texture_time = f32(0)
        p.texture_speed = self.vary(f32(g("texturespeed")), f32(g("texturespeedvariance")))
        p.bounce = self.vary(g("bounce"), g("bouncevariance"))
        p.weight = self.vary(g("weight"), g("weightvariance"))
        p.delta_time = f32(0.01)
        p.surface = self.vary(g("surface"), g("surfacevariance"))
        return p

    def burst(self):
        g = self.g
        count = g("emission") + truncate(f32(f32(g("emissionvariance")) * self.random.signed()))
        for _ in range(count):
            if len(self.live) >= g("pool") or len(self.live) >= g("maximum"):
                return False
            self.live.insert(0, self.new_particle())
        return True

    def emit(self, dt):
        g = self.g
        self.emission_time = f32(self.emission_time + dt)
        delay = f32(g("delay") + g("delayvariance") * self.random.signed())
        if delay > 0:
            skipped = g("emission") + abs(truncate(f32(g("emissionvariance")))) <= 0
            while not skipped and delay <= self.emission_time:
                self.emission_time = f32(self.emission_time - delay)
                skipped = not self.burst()
            if delay <= self.emission_time:
                self.emission_time = f32(math.fmod(float(self.emission_time), float(delay)))
        else:
            self.burst()

    def animate(self, p, step):
        count, mode = self.g("framecount"), self.g("loop")
        if p.texture_speed == 0:
            return
        p.texture_time = f32(p.texture_time + step)
        period = abs(p.texture_speed)
        sign = 1 if p.texture_speed > 0 else -1
        while p.texture_time > period:
            p.frame += sign
            if p.frame >= count:
                if mode == 1:
                    p.frame = 0
                elif mode == 2:
                    p.frame = count - 2
                    p.texture_speed = -p.texture_speed
                else:
                    p.frame = count - 1
            if p.frame < 0:
                if mode == 1:
                    p.frame = count - 1
                elif mode == 2:
                    p.frame = 1
                    p.texture_speed = -p.texture_speed
                else:
                    p.frame = 0
            p.texture_time = f32(p.texture_time - period)

    def update(self, dt):
        g = self.g
        if not self.live:
            return
        for p in self.live:
            p.velocity[1] = f32(p.velocity[1] + f32(f32(g("gravity") * dt) * p.weight))
        for p in self.live:
            factor = f32(f32(g("drag") * dt) * p.surface)
            p.velocity = [f32(v - f32(v * factor)) for v in p.velocity]
        survivors = []
        low = [f32(1e5)] * 3
        high = [f32(-1e5)] * 3
        for p in self.live:
            if not p.life > 0:
                continue
            p.old = list(p.position)
            step = p.life if p.life < dt else f32(dt)
            low = [min(a, b) for a, b in zip(low, p.position)]
            high = [max(a, b) for a, b in zip(high, p.position)]
            p.angle = f32(p.angle + f32(step * p.angular_speed))
            p.position = [f32(x + f32(v * step)) for x, v in zip(p.position, p.velocity)]
            low = [min(a, b) for a, b in zip(low, p.position)]
            high = [max(a, b) for a, b in zip(high, p.position)]
            p.color = [min(max(f32(c + f32(step * d)), f32(0)), f32(1)) for c, d in zip(p.color, p.delta_color)]
            p.size = f32(p.size + f32(step * p.delta_size))
            self.animate(p, step)
            p.delta_time = step
            p.life = f32(p.life - step)
            survivors.append(p)
        self.live = survivors
        self.deflect(dt, low, high)

    def deflect(self, dt, low, high):
        g = self.g
        scale = self.h["floorscale"]
        zone_low = [-scale[0], f32(-0.1), -scale[2]]
        zone_high = [scale[0], f32(0.1), scale[2]]
        if any(low[i] > zone_high[i] or high[i] < zone_low[i] for i in range(3)):
            return
        inverse = [f32(1) / scale[0], f32(1), f32(1) / scale[2]]
        for p in self.live:
            if not g("density") > p.random_value:
                continue
            d = [f32(a - b) for a, b in zip(p.position, p.old)]
            if d[1] == 0:
                continue
            t = f32(-p.old[1] / d[1])
            if t < 0 or t > 1:
                continue
            hit = [f32(o + f32(dd * t)) for o, dd in zip(p.old, d)]
            if not (abs(f32(hit[0] * inverse[0])) < 1 and abs(f32(hit[2] * inverse[2])) < 1):
                continue
            move = d
            normal_part = move[1]
            bounced = [f32(move[0] * g("friction")), f32(-f32(f32(normal_part * g("response")) * p.bounce)),
                       f32(move[2] * g("friction"))]
            p.position = [f32(a + b) for a, b in zip(hit, bounced)]
            inverse_dt = f32(f32(1) / dt)
            p.velocity = [f32(b * inverse_dt) for b in bounced]

    def values(self, p):
        return p.position + p.velocity + p.color + [p.size]


def close(a, b):
    return abs(a - b) <= ABSOLUTE + RELATIVE * max(abs(a), abs(b))


def main(path):
    header, frames = read(path)
    model = Model(header)
    model.emission_time = header["delay"][0]
    dt = header["dt"][0]
    failures = 0
    compared = 0
    for index, frame in enumerate(frames):
        model.emit(dt)
        model.update(dt)
        if len(frame) != len(model.live):
            print(f"frame {index}: the run has {len(frame)} particles, the model {len(model.live)}")
            return 1
        for place, (found, p) in enumerate(zip(frame, model.live)):
            compared += 1
            expected = model.values(p)
            values = found[0:11]
            if found[11] != p.frame or not all(close(a, b) for a, b in zip(values, expected)) \
                    or not close(found[12], p.life):
                failures += 1
                if failures < 10:
                    print(f"frame {index} particle {place}: run {found}, model {expected} frame {p.frame} life {p.life}")
    print(f"{len(frames)} frames, {compared} particles compared, {failures} differ")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
