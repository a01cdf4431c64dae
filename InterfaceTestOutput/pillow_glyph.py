import sys
from PIL import Image, ImageDraw, ImageFont
font = ImageFont.truetype(sys.argv[1], 20)
picture = Image.new("L", (32, 32), 0)
ImageDraw.Draw(picture).text((0, 0), sys.argv[2], font=font, fill=255)
sys.stdout.buffer.write(picture.tobytes())
